// The interfaces between a control and the container that embeds it on a page: the client site
// and the object (verbs, extent, life), the window and in-place interfaces of both sides, and the
// view a container draws through. Only the members this system calls are declared, with the
// Windows IIDs and names; rectangles are RECTL and extents SIZEL throughout, in the units each
// member names.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace plat {

using HWND = void*;
// As the GDI declares it, so a device context of platform/gdi can be passed.
struct HDC__;
using HDC = HDC__*;

struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct SIZEL {
  LONG cx;
  LONG cy;
};

inline constexpr IID IID_IOleClientSite = GuidLiteral("{00000118-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleObject = GuidLiteral("{00000112-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleWindow = GuidLiteral("{00000114-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceObject =
    GuidLiteral("{00000113-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceSite = GuidLiteral("{00000119-0000-0000-C000-000000000046}");
inline constexpr IID IID_IViewObject = GuidLiteral("{0000010D-0000-0000-C000-000000000046}");
inline constexpr IID IID_IViewObject2 = GuidLiteral("{00000127-0000-0000-C000-000000000046}");

constexpr DWORD DVASPECT_CONTENT = 1;

// Verbs.
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_HIDE = -3;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

// IOleObject::Close.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;

// IOleObject::GetMiscStatus.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = MakeHresult(0x80040010u);
constexpr HRESULT OLEOBJ_S_INVALIDVERB = MakeHresult(0x00040180u);
constexpr HRESULT OLEOBJ_E_NOVERBS = MakeHresult(0x80040180u);
constexpr HRESULT OLEOBJ_E_INVALIDVERB = MakeHresult(0x80040181u);

// 1 inch = 2540 HIMETRIC units; pages lay out at 96 pixels per inch.
constexpr LONG kHimetricPerInch = 2540;
constexpr LONG kPixelsPerInch = 96;

class IOleWindow : public IUnknown {
 public:
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter_mode) = 0;
};

// The container's side of one embedded object.
class IOleClientSite : public IUnknown {
 public:
  virtual HRESULT SaveObject() = 0;
  // The container document; E_NOINTERFACE when the container offers none.
  virtual HRESULT GetContainer(IUnknown** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};

// The container's side of in-place activation: the window the object is placed in and where.
class IOleInPlaceSite : public IOleWindow {
 public:
  // S_OK when the object may be activated in place now, S_FALSE when not.
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // position: the object's rectangle in the site window's client pixels; clip: the visible part.
  virtual HRESULT GetWindowContext(RECTL* position, RECTL* clip) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT OnPosRectChange(const RECTL* position) = 0;
};

// The object's side of in-place activation.
class IOleInPlaceObject : public IOleWindow {
 public:
  // Leaves the in-place state (UI state first); S_OK also when it was not active.
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // The container moved or clipped the object (client pixels of the site window).
  virtual HRESULT SetObjectRects(const RECTL* position, const RECTL* clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;
};

// The object's side of embedding.
class IOleObject : public IUnknown {
 public:
  // site NULL: the container lets the object go; the object releases the site it held.
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  // *site referenced, NULL when none.
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR container_application, LPCOLESTR container_object) = 0;
  // Deactivates the object and lets its site go; save_option OLECLOSE_*.
  virtual HRESULT Close(DWORD save_option) = 0;
  // verb OLEIVERB_*; message may be NULL; site: the client site (the object's own when NULL);
  // parent: the window to activate in; position: the object's rectangle there in pixels.
  virtual HRESULT DoVerb(LONG verb, const void* message, IOleClientSite* site, LONG index,
                         HWND parent, const RECTL* position) = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  // extent in HIMETRIC units; only DVASPECT_CONTENT (else DV_E_DVASPECT).
  virtual HRESULT SetExtent(DWORD aspect, const SIZEL* extent) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* extent) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
};

// Drawing the object's presentation onto a device context the container gives.
class IViewObject : public IUnknown {
 public:
  // bounds: where to draw, in draw_dc's logical units. aspect DVASPECT_CONTENT only
  // (DV_E_DVASPECT); E_INVALIDARG for NULL bounds or device context.
  virtual HRESULT Draw(DWORD aspect, LONG index, HDC draw_dc, const RECTL* bounds) = 0;
};

class IViewObject2 : public IViewObject {
 public:
  // The object's extent in HIMETRIC units.
  virtual HRESULT GetExtent(DWORD aspect, LONG index, SIZEL* extent) = 0;
};

constexpr HRESULT DV_E_DVASPECT = MakeHresult(0x8004006Bu);

// Pixels at 96 per inch to HIMETRIC and back, rounded to the nearest unit; callers keep the
// values within what a page lays out (a few hundred thousand pixels), so nothing overflows.
constexpr LONG PixelsToHimetric(LONG pixels) {
  return static_cast<LONG>((static_cast<long long>(pixels) * kHimetricPerInch +
                            kPixelsPerInch / 2) / kPixelsPerInch);
}
constexpr LONG HimetricToPixels(LONG himetric) {
  return static_cast<LONG>((static_cast<long long>(himetric) * kPixelsPerInch +
                            kHimetricPerInch / 2) / kHimetricPerInch);
}

}  // namespace plat
