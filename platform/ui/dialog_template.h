// Dialog templates and bitmaps as data, held as the resources of the library that owns them: a
// library builds one ResourceModule with its templates and hands it to the dialogs it runs, as a
// Windows module carries its own dialog and bitmap resources.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace plat {

// Window and control styles the templates use (Windows values).
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;

// The id of a static control that the dialog code never addresses.
constexpr int IDC_STATIC = -1;

enum class ControlKind {
  Static,      // text label, frame, etched line, bitmap or icon (style tells which)
  Edit,
  Button,      // push, default push, check box, radio button, group box (style tells which)
  ComboBox,
  ListBox,
  ListView,
  TreeView,
  Progress,
};

struct ControlTemplate {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::Static;
  std::string text;  // GBK; for a bitmap or icon static the resource id in decimal
  int x = 0;         // position and size in dialog units
  int y = 0;
  int cx = 0;
  int cy = 0;
  DWORD style = 0;   // the control's own and the WS_ bits; WS_VISIBLE is implied
  bool visible = true;  // false: the resource script says NOT WS_VISIBLE (hidden until shown)
};

struct DialogTemplate {
  int id = 0;
  std::string caption;  // GBK
  std::string font;     // GBK face name
  int point_size = 9;
  int cx = 0;           // size in dialog units
  int cy = 0;
  DWORD style = 0;
  std::vector<ControlTemplate> controls;  // in tab order
};

// A picture resource: only its size matters to the code; it is drawn as a filled placeholder.
struct BitmapResource {
  int id = 0;
  int width = 0;   // pixels
  int height = 0;
  DWORD colour = 0;  // COLORREF of the placeholder
};

// An icon resource: drawn as a square of one colour in its own size.
struct IconResource {
  int id = 0;
  int width = 32;  // pixels
  int height = 32;
  DWORD colour = 0;  // COLORREF of the picture
};

class ResourceModule {
 public:
  explicit ResourceModule(std::string name) : m_name(std::move(name)) {}

  const std::string& name() const { return m_name; }
  void AddDialog(DialogTemplate dialog) { m_dialogs[dialog.id] = std::move(dialog); }
  void AddBitmap(BitmapResource bitmap) { m_bitmaps[bitmap.id] = bitmap; }
  void AddIcon(IconResource icon) { m_icons[icon.id] = icon; }
  // nullptr when the module holds no such resource.
  const DialogTemplate* FindDialog(int id) const;
  const BitmapResource* FindBitmap(int id) const;
  const IconResource* FindIcon(int id) const;

 private:
  std::string m_name;
  std::map<int, DialogTemplate> m_dialogs;
  std::map<int, BitmapResource> m_bitmaps;
  std::map<int, IconResource> m_icons;
};

}  // namespace plat
