// Wizard-mode property sheets: the pages' windows are made when a page is first shown, the
// sheet's buttons follow SetWizardButtons (Finish replaces Next; Back needs its flag and a page
// before the current one), and the front-end acts in the current page or presses the sheet's
// buttons by name.
#include "platform/ui/property_sheet.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/ui/dialog_internal.h"
#include "platform/machine/front_end.h"

namespace plat {
namespace {

// The sheet's buttons as a script names them.
int SheetButtonFromName(const std::string& name) {
  // Names compare case-sensitively; any other name gives 0, which ApplyWizardAction treats as no
  // sheet button.
  if (name == "Next") {
    return ID_WIZNEXT;
  }
  if (name == "Back") {
    return ID_WIZBACK;
  }
  if (name == "Finish") {
    return ID_WIZFINISH;
  }
  if (name == "Cancel") {
    return IDCANCEL;
  }
  return 0;
}

bool FinishShown(DWORD buttons) {
  // Finish replaces Next whether it is enabled or only shown disabled, so either flag counts.
  return (buttons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
}

// Dialog units to pixels for the sheet's surface (the 9-point dialog font's base units).
constexpr int kPixelsPer4UnitsX = 6;
constexpr int kPixelsPer8UnitsY = 14;
// Room below the pages for the separator line and the wizard's buttons.
constexpr int kButtonStripPixels = 40;

}  // namespace

PropertyPage::PropertyPage(Machine& machine, const ResourceModule& resources, int template_id)
    : Dialog(machine, resources, template_id, nullptr) {}

PropertyPage::PropertyPage(const ResourceModule& resources, int template_id)
    : Dialog(resources, template_id, nullptr) {}

BOOL PropertyPage::OnSetActive() {
  // Cleared on the first activation after EnterPage made the page, so only later activations
  // reload the controls with UpdateData(FALSE).
  if (m_first_active) {
    m_first_active = false;  // just made: OnInitDialog has loaded the controls
    return kTrue;
  }
  UpdateData(kFalse);
  return kTrue;
}

PropertyPage::~PropertyPage() {
  if (m_sheet != nullptr) {
    auto& pages = m_sheet->m_pages;
    // Removes every entry of this page, so the sheet keeps no pointer to a destroyed page.
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  }
}

std::string PropertyPage::TranscriptCaption() const {
  // A page on a sheet reports the sheet's caption, the name the front-end's script uses for it.
  return m_sheet != nullptr ? m_sheet->caption() : GetWindowText();
}

BOOL PropertyPage::OnKillActive() { return UpdateData(kTrue); }

PropertySheet::PropertySheet(Machine& machine, std::string caption, Window* parent)
    : Window(parent, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU),
      m_machine(machine),
      m_caption(std::move(caption)) {
  m_text = m_caption;
}

PropertySheet::PropertySheet(std::string caption, Window* parent)
    : PropertySheet(CurrentMachine(), std::move(caption), parent) {}

FrontEnd& PropertySheet::front_end() const { return m_machine.front_end(); }

PropertySheet::~PropertySheet() {
  for (PropertyPage* page : m_pages) {
    // Only pages that still point to this sheet are cleared.
    if (page->m_sheet == this) {
      page->m_sheet = nullptr;
    }
  }
}

void PropertySheet::AddPage(PropertyPage* page) {
  page->m_sheet = this;
  m_pages.push_back(page);
}

PropertyPage* PropertySheet::GetActivePage() const {
  return m_active >= 0 && m_active < GetPageCount() ? m_pages[m_active] : nullptr;
}

void PropertySheet::SetWizardButtons(DWORD flags) { m_buttons = flags; }

void PropertySheet::EndSheet(int result) {
  m_ended = true;
  m_result = result;
}

int PropertySheet::EnterPage(int index, int step) {
  // With step 0 only index is tried; with +1 or -1 the loop walks on until a page accepts or the
  // list ends.
  for (int i = index; i >= 0 && i < GetPageCount(); i += step) {
    PropertyPage* page = m_pages[i];
    if (!page->created()) {
      // A missing template ends the search at once, without trying further pages.
      if (!page->CreateFromTemplate()) {
        detail::RecordEvent(front_end(), "Note", m_caption,
                            "page template " + std::to_string(page->id()) + " is missing from " +
                                page->resources().name(),
                            "");
        return -1;
      }
      // Set before OnInitDialog so the default OnSetActive that follows skips UpdateData; the
      // first tab stop gets the focus only when OnInitDialog answers nonzero.
      page->m_first_active = true;
      if (page->OnInitDialog()) {
        detail::FocusFirstTabStop(*page);
      }
    }
    int previous = m_active;
    m_active = i;  // the page is current while it answers OnSetActive, as on Windows
    // Only the accepted page is shown; every other page is hidden.
    if (page->OnSetActive()) {
      for (PropertyPage* other : m_pages) {
        other->ShowWindow(other == page ? SW_SHOW : SW_HIDE);
      }
      Paint();
      return i;
    }
    // A refusing page leaves the previous page current.
    m_active = previous;
    if (step == 0) {
      break;
    }
  }
  return -1;
}

BOOL PropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) {
    return kFalse;
  }
  PropertyPage* old_page = GetActivePage();
  // Choosing the current page again skips OnKillActive. If the new page then refuses, the old one
  // stays current although its OnKillActive has already run.
  if (old_page != nullptr && old_page != m_pages[index] && !old_page->OnKillActive()) {
    return kFalse;
  }
  return EnterPage(index, 0) >= 0 ? kTrue : kFalse;
}

// False only when the button cannot be pressed; a press after which the page keeps the wizard
// where it is still answers true.
bool PropertySheet::PressButton(int id, std::string* why) {
  PropertyPage* page = GetActivePage();
  if (page == nullptr) {
    *why = "the wizard shows no page";
    return false;
  }
  if (id == IDCANCEL) {
    // Cancel is always pressable; OnQueryCancel alone decides whether the sheet ends.
    if (page->OnQueryCancel()) {
      EndSheet(IDCANCEL);
    }
    return true;
  }
  if (id == ID_WIZFINISH) {
    if ((m_buttons & PSWIZB_FINISH) == 0) {
      *why = FinishShown(m_buttons) ? "the Finish button is disabled"
                                    : "the wizard shows no Finish button";
      return false;
    }
    if (page->OnWizardFinish()) {
      EndSheet(ID_WIZFINISH);
    }
    return true;
  }
  const bool next = id == ID_WIZNEXT;
  if (next) {
    if (FinishShown(m_buttons)) {
      *why = "the wizard shows Finish instead of Next";
      return false;
    }
    if ((m_buttons & PSWIZB_NEXT) == 0) {
      *why = "the Next button is disabled";
      return false;
    }
  } else if (id == ID_WIZBACK) {
    // Back is also refused on the first page, whatever the flags say.
    if ((m_buttons & PSWIZB_BACK) == 0 || m_active == 0) {
      *why = "the Back button is disabled";
      return false;
    }
  } else {
    *why = "the wizard has no button " + std::to_string(id);
    return false;
  }
  LRESULT answer = next ? page->OnWizardNext() : page->OnWizardBack();
  if (answer == -1) {
    return true;  // the page keeps the wizard where it is
  }
  const int step = next ? 1 : -1;
  int target = m_active + step;
  if (answer != 0) {
    // The answer is a template id; the first page with that id becomes the target.
    auto it = std::find_if(m_pages.begin(), m_pages.end(),
                           [answer](PropertyPage* p) { return p->id() == answer; });
    if (it == m_pages.end()) {
      return true;  // no such page: the wizard stays, as Windows does
    }
    target = static_cast<int>(it - m_pages.begin());
  }
  // A neighbour past either end keeps the wizard where it is, and the page is not asked to leave.
  if (target < 0 || target >= GetPageCount()) {
    return true;
  }
  // OnKillActive runs only once the target is known, so a move refused earlier never saves the
  // page's data.
  if (!page->OnKillActive()) {
    return true;
  }
  // Pages refusing OnSetActive are skipped in the same direction: from page 1, Next with page 2
  // refusing ends on page 3. If none accepts, the old page stays current.
  EnterPage(target, step);
  return true;
}

LRESULT PropertySheet::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  std::string why;
  switch (message) {
    case PSM_SETWIZBUTTONS:
      SetWizardButtons(static_cast<DWORD>(lparam));
      return 0;
    case WM_CLOSE:
      PressButton(IDCANCEL, &why);
      return 0;
    case WM_COMMAND:
      // The low word of wparam is the button id; the reason for a refused press is dropped.
      PressButton(static_cast<int>(wparam & 0xFFFF), &why);
      return 0;
    default:
      return Window::HandleMessage(message, wparam, lparam);
  }
}

void PropertySheet::OnPaint(HDC dc) {
  RECT area;
  // Nothing is painted when the DC has no clip box.
  if (GetClipBox(dc, &area) == ERROR_REGION) {
    return;
  }
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &area, face);
  DeleteObject(face);
}

void PropertySheet::Paint() {
  // Sized once, from the widest and tallest page templates plus the button strip; a page whose
  // template is missing adds nothing.
  if (m_surface == nullptr) {
    int width = 0;
    int height = 0;
    for (PropertyPage* page : m_pages) {
      if (const DialogTemplate* t = page->resources().FindDialog(page->id())) {
        // Integer division truncates: a template 200 units wide and 100 high gives 300 by 175
        // pixels.
        width = std::max(width, t->cx * kPixelsPer4UnitsX / 4);
        height = std::max(height, t->cy * kPixelsPer8UnitsY / 8);
      }
    }
    m_surface = std::make_shared<Raster>(width, height + kButtonStripPixels);
  }
  HDC dc = CreateSurfaceDC(m_surface);
  OnPaint(dc);
  DeleteDC(dc);
}

INT_PTR PropertySheet::DoModal() {
  // Each run starts fresh: no page, no result, and Back and Next enabled.
  m_ended = false;
  m_result = 0;
  m_active = -1;
  m_buttons = PSWIZB_BACK | PSWIZB_NEXT;
  const DialogView view{"Wizard", 0, m_caption};
  OpenWizard(view);
  while (!m_ended) {
    // A true answer from PumpThreadQueue is recorded as the thread quitting and cancels the sheet,
    // unless a message handled by the pump has already ended it.
    if (detail::PumpThreadQueue() && !m_ended) {
      detail::RecordEvent(front_end(), "Note", m_caption, "the thread is quitting", "");
      EndSheet(IDCANCEL);
    }
    if (m_ended) {
      break;
    }
    Result<UserAction> action = front_end().NextAction(view);
    // A front-end that cannot give an action cancels the sheet.
    if (!action.ok()) {
      detail::RecordEvent(front_end(), "Note", m_caption, action.status().context(), "");
      EndSheet(IDCANCEL);
      break;
    }
    std::string why;
    bool applied;
    {
      detail::ActionScope scope;
      applied = ApplyWizardAction(*action, &why);
    }
    // A refused action is recorded with its reason and cancels the run.
    if (!applied) {
      detail::RecordEvent(front_end(), "Note", m_caption, why, "");
      EndSheet(IDCANCEL);
    }
  }
  CloseWizard();
  return m_result;
}

void PropertySheet::OpenWizard(const DialogView& view) {
  // A page is entered before the front-end hears of the sheet; with none, OpenDialog is never
  // called.
  if (EnterPage(0, 1) < 0) {
    detail::RecordEvent(front_end(), "Note", m_caption, "no page of the wizard could be shown", "");
    EndSheet(IDCANCEL);
    return;
  }
  Status opened = front_end().OpenDialog(view);
  if (!opened.ok()) {
    detail::RecordEvent(front_end(), "Note", m_caption, opened.context(), "");
    EndSheet(IDCANCEL);
  }
}

bool PropertySheet::ApplyWizardAction(const UserAction& action, std::string* why) {
  PropertyPage* page = GetActivePage();
  const int button = action.verb == "Click" ? SheetButtonFromName(action.target) : 0;
  const UINT key = action.verb == "Key" ? detail::VirtualKeyFromName(action.text) : 0;
  if (action.verb == "Wait") {
    return detail::WaitAsScripted(front_end(), action, [this] { return m_ended; }, m_caption,
                                  why);
  }
  // Only Click names a sheet button, so a Click on any other name falls through to the page; Close
  // presses Cancel.
  if (button != 0 || action.verb == "Close") {
    detail::RecordEvent(front_end(), "Action", m_caption,
                        detail::ActionText(action.verb, action.target, ""), "done");
    return PressButton(button != 0 ? button : IDCANCEL, why);
  }
  if (key == VK_RETURN || key == VK_ESCAPE) {
    return PressKeyInPage(*page, action, key, why);
  }
  const bool was_ended = page->ended();
  if (!page->ApplyAction(action, why)) {
    return false;
  }
  // A page's own Cancel (its IDCANCEL button, a handler's EndDialog) is the sheet's.
  if (!was_ended && page->ended() && page->result() == IDCANCEL) {
    return PressButton(IDCANCEL, why);
  }
  return true;
}

// The sheet owns Enter and Escape: after the page's PreTranslateMessage, Enter presses Next (or
// Finish where it is shown) and Escape presses Cancel.
bool PropertySheet::PressKeyInPage(PropertyPage& page, const UserAction& action, UINT key,
                                   std::string* why) {
  int id = 0;
  Window* control = detail::ParseControlId(action.target, &id) ? page.GetDlgItem(id) : nullptr;
  const std::string line = detail::ActionText(action.verb, action.target, action.text);
  // The target must parse as a control id of the page and name an enabled, visible control.
  if (control == nullptr || !control->IsWindowEnabled() || !control->IsWindowVisible()) {
    *why = line + ": the page has no enabled control " + action.target;
    return false;
  }
  page.GotoDlgCtrl(control);
  detail::RecordEvent(front_end(), "Action", page.GetWindowText(), line, "done");
  MSG msg;
  msg.hwnd = control->hwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  // A page that consumes the key in PreTranslateMessage keeps the sheet from pressing anything.
  if (page.PreTranslateMessage(msg)) {
    return true;
  }
  // Enter presses Finish whenever Finish is shown, so with a disabled Finish the press is refused
  // with that reason.
  const int pressed = key == VK_ESCAPE           ? IDCANCEL
                      : FinishShown(m_buttons) ? ID_WIZFINISH
                                               : ID_WIZNEXT;
  return PressButton(pressed, why);
}

void PropertySheet::CloseWizard() {
  detail::RecordEvent(front_end(), "DialogEnd", m_caption, "", detail::DialogResultName(m_result));
  for (PropertyPage* page : m_pages) {
    if (page->created()) {
      page->DestroyWindow();
    }
    // Reset on every page, made or not, so the first activation in the next DoModal again skips
    // UpdateData.
    page->m_first_active = true;
  }
}

}  // namespace plat
