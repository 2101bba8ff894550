// Property sheets in wizard mode: pages are dialogs shown one at a time inside the sheet, moved
// through with Back, Next and Finish. The notifications reach the pages in the order Windows
// sends them: Next asks the page (OnWizardNext), then the page is left (OnKillActive, which saves
// its data) and the next one entered (OnSetActive); Back likewise with OnWizardBack.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"

namespace plat {

// Wizard button flags (SetWizardButtons).
constexpr DWORD PSWIZB_BACK = 0x00000001;
constexpr DWORD PSWIZB_NEXT = 0x00000002;
constexpr DWORD PSWIZB_FINISH = 0x00000004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x00000008;
// The sheet's buttons, as ids.
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;
// The message that carries SetWizardButtons (posted or sent to the sheet).
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
// Page and sheet flags.
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_WIZARD = 0x00000020;

class PropertySheet;
struct DialogView;
struct UserAction;

class PropertyPage : public Dialog {
 public:
  PropertyPage(Machine& machine, const ResourceModule& resources, int template_id);
  // On the process's current machine.
  PropertyPage(const ResourceModule& resources, int template_id);
  // Leaves its sheet, so a sheet and its pages may be destroyed in either order.
  ~PropertyPage() override;

  PropertySheet* sheet() const { return m_sheet; }
  DWORD page_flags() const { return m_page_flags; }
  void set_page_flags(DWORD flags) { m_page_flags = flags; }

  // The page becomes current. The default: the first time nothing more (the page was just
  // made); later UpdateData(FALSE). TRUE shows it; FALSE skips to the next page in the same
  // direction.
  virtual BOOL OnSetActive();
  // The page is being left: the default UpdateData(TRUE); FALSE keeps the page.
  virtual BOOL OnKillActive();
  // 0: go on to the neighbouring page; -1: stay; another value: the template id of the page to
  // go to.
  virtual LRESULT OnWizardNext() { return 0; }
  virtual LRESULT OnWizardBack() { return 0; }
  // TRUE lets the sheet close with ID_WIZFINISH.
  virtual BOOL OnWizardFinish() { return kTrue; }
  // Cancel pressed: TRUE lets the sheet close.
  virtual BOOL OnQueryCancel() { return kTrue; }

  std::string FrontEndKind() const override { return "Page"; }
  std::string TranscriptCaption() const override;

 private:
  friend class PropertySheet;
  PropertySheet* m_sheet = nullptr;
  DWORD m_page_flags = 0;
  bool m_first_active = true;
};

class PropertySheet : public Window {
 public:
  // caption: GBK. Pages are added in display order and kept by reference. machine: where the
  // person's actions come from and the transcript goes (kept by reference).
  PropertySheet(Machine& machine, std::string caption, Window* parent = nullptr);
  // On the process's current machine.
  explicit PropertySheet(std::string caption, Window* parent = nullptr);
  ~PropertySheet() override;

  void AddPage(PropertyPage* page);
  void SetWizardMode() { m_sheet_flags |= PSH_WIZARD; }
  DWORD& sheet_flags() { return m_sheet_flags; }
  const std::string& caption() const { return m_caption; }

  // Runs the wizard until Finish (ID_WIZFINISH) or Cancel (IDCANCEL); the front-end acts in the
  // active page and presses the sheet's buttons (its script names the sheet by its caption).
  INT_PTR DoModal();
  // Enables Back, and shows Next or Finish, as the flags say (sent at once).
  void SetWizardButtons(DWORD flags);
  DWORD wizard_buttons() const { return m_buttons; }
  PropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_active; }
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  // Makes the page at index current (OnKillActive of the old one first); FALSE when refused.
  BOOL SetActivePage(int index);
  // Presses a sheet button as a person would (ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL).
  // False, with the reason, when the button is not enabled.
  bool PressButton(int id, std::string* why);
  void EndSheet(int result);
  bool ended() const { return m_ended; }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  // The sheet's client area as last painted (a person can export it as PNG).
  std::shared_ptr<Raster> surface() const { return m_surface; }

 protected:
  // Paints the client area; the default fills it with the button face colour.
  virtual void OnPaint(HDC dc);
  // Repaints (after each page change, as Windows repaints the sheet).
  void Paint();

 private:
  friend class PropertyPage;
  // Makes the page at index current, creating it when it has no window yet; a page whose
  // OnSetActive answers FALSE is skipped in the direction step (+1, -1; 0: no skipping). The
  // index shown, or -1 when no page accepted (the current page then stays).
  int EnterPage(int index, int step);
  // The run's start: the first page that accepts is entered and the front-end told of the
  // sheet; a failure of either ends the sheet with IDCANCEL.
  void OpenWizard(const DialogView& view);
  // Performs one front-end action: presses a sheet button, handles Enter and Escape as the
  // sheet does, or hands the action to the current page. False (with *why) when refused.
  bool ApplyWizardAction(const UserAction& action, std::string* why);
  bool PressKeyInPage(PropertyPage& page, const UserAction& action, UINT key, std::string* why);
  // The run's end: the pages' windows go, and each page is new again for the next run.
  void CloseWizard();
  FrontEnd& front_end() const;

  Machine& m_machine;
  std::string m_caption;
  std::vector<PropertyPage*> m_pages;
  DWORD m_sheet_flags = 0;
  DWORD m_buttons = PSWIZB_BACK | PSWIZB_NEXT;
  int m_active = -1;
  bool m_ended = false;
  int m_result = 0;
  std::shared_ptr<Raster> m_surface;
};

}  // namespace plat
