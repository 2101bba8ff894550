// Dialogs: a template of a resource module made into a window with its controls, data exchange
// and validation between controls and members, and the modal run that lets the front-end act in
// it. A dialog class of the system derives from Dialog and overrides the handlers it needs, as a
// framework dialog class would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/secret_bytes.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/window.h"

namespace plat {

// Window messages a dialog handles through HandleMessage (posted ones reach it when its thread
// pumps).
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT DM_GETDEFID = 0x0400;

class Dialog;
class FrontEnd;
class Machine;

// One pass of dialog data exchange (DoDataExchange). Saving (controls -> members) stops at the
// first failed validation: the framework's message is shown, the focus goes to the control that
// failed, and UpdateData answers FALSE; later DDX/DDV calls of the pass do nothing.
class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool save) : m_dialog(dialog), m_save(save) {}
  bool saving() const { return m_save; }
  bool failed() const { return m_failed; }
  Dialog& dialog() { return m_dialog; }
  // The control the last DDX call bound; validations apply to it.
  int last_control() const { return m_last_control; }
  void set_last_control(int id) { m_last_control = id; }
  // Shows text (the framework's own message box: OK, exclamation), moves the focus to the last
  // control and fails the pass.
  void Fail(const std::string& text);

 private:
  Dialog& m_dialog;
  bool m_save;
  bool m_failed = false;
  int m_last_control = 0;
};

// Text of an edit, a combo box's edit field or any window.
void DDX_Text(DataExchange& dx, int id, std::string& value);
// Password edits: the member is a secret.
void DDX_Text(DataExchange& dx, int id, SecretBytes& value);
void DDX_Text(DataExchange& dx, int id, int& value);  // "Please enter an integer." on bad text
// Limit in bytes, as the framework's multibyte build counts: when saving, a longer value fails
// with "Please enter no more than N characters."; when loading, the control's limit is set.
void DDV_MaxChars(DataExchange& dx, const std::string& value, int max_bytes);
void DDV_MaxChars(DataExchange& dx, const SecretBytes& value, int max_bytes);
void DDX_Check(DataExchange& dx, int id, int& value);
// The index of the checked button of the radio group starting at id (-1: none).
void DDX_Radio(DataExchange& dx, int id, int& value);
void DDX_CBString(DataExchange& dx, int id, std::string& value);
void DDX_CBIndex(DataExchange& dx, int id, int& value);
void DDX_LBIndex(DataExchange& dx, int id, int& value);

class Dialog : public Window {
 public:
  // machine: where the person's actions come from and the transcript goes (kept by reference).
  // resources: the module holding the template (kept by reference; it must outlive the dialog).
  // parent: the owner window, or nullptr for a dialog without a parent.
  Dialog(Machine& machine, const ResourceModule& resources, int template_id,
         Window* parent = nullptr);
  // The framework's constructor, which names no machine: the dialog belongs to the process's
  // current machine.
  Dialog(const ResourceModule& resources, int template_id, Window* parent = nullptr);
  ~Dialog() override;

  // Creates the dialog (at 0,0 with its template's size in pixels), runs OnInitDialog, shows it to the front-end and lets the front-end act
  // until EndDialog; returns the EndDialog result. -1 when the template is missing. An
  // unexpected dialog, an exhausted script or an action the dialog cannot take ends it with
  // IDCANCEL, and the front-end's transcript says why.
  virtual INT_PTR DoModal();
  // Modeless: creates the dialog, runs OnInitDialog and shows it to the front-end; the
  // front-end acts in it when the owner's code calls RunFrontEndActions (the page or loop that
  // keeps it). Its end goes to the transcript once: when RunFrontEndActions sees it end, or
  // when DestroyWindow closes it ("closed" when it never ended). FALSE when the template is
  // missing.
  BOOL Create();
  // Lets the front-end act until EndDialog or DestroyWindow, or until the script has nothing for
  // this dialog (a modeless dialog then stays open). A script's "Wait" lets the dialog run by
  // itself (its posted messages and timers) until it ends or the given time has passed.
  void RunFrontEndActions();
  void DestroyWindow();
  // Ends a modal run with result (after the current handler returns). Callable from
  // OnInitDialog: the dialog is then never shown.
  void EndDialog(int result);
  bool ended() const { return m_ended; }
  int result() const { return m_result; }
  // Whether the window and its controls exist (between CreateFromTemplate and DestroyWindow).
  bool created() const { return m_created; }

  const DialogTemplate& dialog_template() const { return *m_template; }
  const ResourceModule& resources() const { return m_resources; }
  Machine& machine() const { return m_machine; }
  FrontEnd& front_end() const;
  // What the front-end sees as the dialog's identity: "Dialog".
  virtual std::string FrontEndKind() const { return "Dialog"; }
  // The caption the transcript files this dialog's actions under (a page's is its sheet's).
  virtual std::string TranscriptCaption() const { return GetWindowText(); }

  // The control with the id, or nullptr.
  Window* GetDlgItem(int id) const;
  // Typed access; nullptr when there is no such control or it is of another kind.
  EditControl* GetEdit(int id) const;
  ButtonControl* GetButton(int id) const;
  ComboBoxControl* GetComboBox(int id) const;
  ListBoxControl* GetListBox(int id) const;
  ListViewControl* GetListView(int id) const;
  TreeViewControl* GetTreeView(int id) const;
  ProgressControl* GetProgress(int id) const;
  StaticControl* GetStatic(int id) const;
  std::vector<Window*> Controls() const;

  std::string GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const std::string& text);
  UINT IsDlgButtonChecked(int id) const;
  void CheckDlgButton(int id, UINT check);
  // Focus within this dialog.
  void GotoDlgCtrl(Window* control);
  Window* focus() const { return m_focus; }
  void set_focus(Window* control) { m_focus = control; }
  // The default push button's id (DM_GETDEFID), IDOK when the template marks none.
  int GetDefID() const;
  void SetDefID(int id);

  // Runs DoDataExchange: save TRUE takes the controls into the members with validation.
  BOOL UpdateData(BOOL save = kTrue);

  // Routes a control's WM_COMMAND notification; a control calls it.
  void SendCommand(int id, UINT code);
  // Routes a control's WM_NOTIFY; returns the handler's result.
  LRESULT SendNotify(const Notification& notification);
  // A posted or sent window message (WM_COMMAND, WM_CLOSE, WM_KEYDOWN, WM_TIMER, WM_SHOWWINDOW,
  // WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, private messages).
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  // A key or mouse message on its way to a control of this dialog; TRUE consumes it.
  virtual BOOL PreTranslateMessage(const MSG& msg);
  // The client area in the template's size (window_paint.h); nullptr without a template.
  std::shared_ptr<Raster> ClientSurface() override;

 protected:
  // After the controls exist. TRUE: the dialog puts the focus on its first tab stop; FALSE: the
  // handler set the focus itself.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx);
  // WM_COMMAND; TRUE when handled. The default handles IDOK (OnOK) and IDCANCEL (OnCancel).
  virtual BOOL OnCommand(int id, UINT code);
  // WM_NOTIFY; the result goes back to the control (nonzero vetoes TVN_ITEMEXPANDING, and
  // skips the tree's own double-click handling).
  virtual LRESULT OnNotify(const Notification& notification);
  // OK: UpdateData(TRUE), then EndDialog(IDOK) when it passed.
  virtual void OnOK();
  virtual void OnCancel();  // EndDialog(IDCANCEL)
  // The dialog is about to be shown to the front-end (after OnInitDialog); sheets paint here.
  virtual void OnShow() {}
  // WM_SHOWWINDOW: sent with show TRUE when the dialog is shown (after OnShow), as Windows does
  // before a dialog's first paint.
  virtual void OnShowWindow(BOOL /*show*/, UINT /*status*/) {}
  // WM_TIMER of a timer set on this dialog (SetTimer(hwnd(), id, ...)). Its timers run while the
  // dialog's thread pumps: before each front-end action and through a script's "Wait"; they die
  // with the dialog's window.
  virtual void OnTimer(UINT_PTR /*id*/) {}
  // Mouse messages that reach the dialog itself (not one of its controls): flags holds MK_LBUTTON
  // while the left button is down, point is in the dialog's client coordinates.
  virtual void OnLButtonDown(UINT /*flags*/, POINT /*point*/) {}
  virtual void OnMouseMove(UINT /*flags*/, POINT /*point*/) {}
  virtual void OnLButtonUp(UINT /*flags*/, POINT /*point*/) {}

  // Makes the window and its controls from the template; false when the template is missing.
  bool CreateFromTemplate();
  // Performs one front-end action; false (with the reason in *why) when it cannot be done.
  virtual bool ApplyAction(const struct UserAction& action, std::string* why);

 private:
  // Performs one front-end action in its own action scope; one the dialog cannot take is noted
  // under caption and ends the dialog with IDCANCEL.
  void ApplyOrCancel(const UserAction& action, const std::string& caption);

  Machine& m_machine;
  const ResourceModule& m_resources;
  const DialogTemplate* m_template = nullptr;
  std::vector<std::unique_ptr<Window>> m_controls;
  std::shared_ptr<Raster> m_surface;
  Window* m_focus = nullptr;
  int m_def_id = 0;
  bool m_created = false;
  bool m_open_modeless = false;  // shown by Create(), its end not yet in the transcript
  bool m_ended = false;
  int m_result = 0;
};

}  // namespace plat
