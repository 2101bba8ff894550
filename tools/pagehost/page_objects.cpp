// The container side of embedding: the page's headless window, one client site per control, the
// browser's order of calls (site, property bag, in-place activation, drawing) and the teardown.
#include "tools/pagehost/page_objects.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/text/gbk.h"
#include "platform/ui/window.h"
#include "tools/pagehost/page_property_bag.h"

namespace pagehost {

using plat::ComPtr;
using plat::FAILED;
using plat::HRESULT;

// The window the page's controls are activated on. Nothing is shown: it is there so the
// controls have a live window of the page's thread as their container.
class PageWindow : public plat::Window {
 public:
  PageWindow() : Window(nullptr, 0, 0) {}
};

// The page's side of one embedded control. Keeps the control's place and in-place state as the
// control reports it.
class ObjectSite : public plat::IOleClientSite, public plat::IOleInPlaceSite {
 public:
  ObjectSite(plat::HWND window, const plat::RECTL& position)
      : m_window(window), m_position(position) {}

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {
        {&plat::IID_IOleClientSite, static_cast<plat::IOleClientSite*>(this)},
        {&plat::IID_IUnknown, static_cast<plat::IOleClientSite*>(this)},
        {&plat::IID_IOleInPlaceSite, static_cast<plat::IOleInPlaceSite*>(this)},
        {&plat::IID_IOleWindow, static_cast<plat::IOleInPlaceSite*>(this)}};
    return plat::QueryInterfaceFromTable(entries, 4, iid, object);
  }

  // IOleClientSite.
  HRESULT SaveObject() override { return plat::S_OK; }
  HRESULT GetContainer(plat::IUnknown** container) override {
    if (container != nullptr) {
      *container = nullptr;
    }
    return plat::E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return plat::S_OK; }
  HRESULT OnShowWindow(plat::BOOL) override { return plat::S_OK; }
  HRESULT RequestNewObjectLayout() override { return plat::E_NOTIMPL; }

  // IOleWindow and IOleInPlaceSite.
  HRESULT GetWindow(plat::HWND* window) override {
    if (window == nullptr) {
      return plat::E_POINTER;
    }
    *window = m_window;
    return plat::S_OK;
  }
  HRESULT ContextSensitiveHelp(plat::BOOL) override { return plat::E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override { return m_closed ? plat::S_FALSE : plat::S_OK; }
  HRESULT OnInPlaceActivate() override {
    m_active = true;
    return plat::S_OK;
  }
  HRESULT OnUIActivate() override { return plat::S_OK; }
  HRESULT GetWindowContext(plat::RECTL* position, plat::RECTL* clip) override {
    if (position == nullptr || clip == nullptr) {
      return plat::E_POINTER;
    }
    *position = m_position;
    *clip = m_position;
    return plat::S_OK;
  }
  HRESULT OnUIDeactivate(plat::BOOL) override { return plat::S_OK; }
  HRESULT OnInPlaceDeactivate() override {
    m_active = false;
    return plat::S_OK;
  }
  // The page takes the size the control asks for, where it is (within the layout's limit), and
  // tells the control its new rectangle.
  HRESULT OnPosRectChange(const plat::RECTL* position) override {
    if (position == nullptr) {
      return plat::E_POINTER;
    }
    const plat::LONG width = std::clamp<plat::LONG>(position->right - position->left, 0,
                                                    kMaxObjectPixels);
    const plat::LONG height = std::clamp<plat::LONG>(position->bottom - position->top, 0,
                                                     kMaxObjectPixels);
    m_position.right = m_position.left + width;
    m_position.bottom = m_position.top + height;
    if (m_in_place_object != nullptr) {
      (void)m_in_place_object->SetObjectRects(&m_position, &m_position);
    }
    return plat::S_OK;
  }

  // The control's in-place interface, which the page holds through its IOleObject for as long
  // as this site is in use (not referenced here, so the two do not keep each other alive).
  void SetInPlaceObject(plat::IOleInPlaceObject* object) { m_in_place_object = object; }
  // Where the page lays the control out, before it is activated.
  void Place(const plat::RECTL& position) { m_position = position; }
  void Close() {
    m_closed = true;
    m_in_place_object = nullptr;
  }
  bool active() const { return m_active; }
  const plat::RECTL& position() const { return m_position; }

 private:
  plat::HWND m_window;
  plat::RECTL m_position;
  plat::IOleInPlaceObject* m_in_place_object = nullptr;
  bool m_active = false;
  bool m_closed = false;
};

namespace {

// Drawing is kept to a surface of this size at most; what lies beyond is clipped, the texts are
// recorded all the same.
constexpr plat::LONG kMaxDrawnPixels = 1024;

std::string DrawnTexts(plat::IUnknown* control, const plat::RECTL& position) {
  ComPtr<plat::IViewObject> view;
  if (FAILED(control->QueryInterface(plat::IID_IViewObject, view.ReceiveVoid()))) {
    return "";
  }
  const plat::LONG width = position.right - position.left;
  const plat::LONG height = position.bottom - position.top;
  auto surface = std::make_shared<plat::Raster>(std::min(width, kMaxDrawnPixels),
                                                std::min(height, kMaxDrawnPixels));
  plat::HDC dc = plat::CreateSurfaceDC(surface);
  const plat::RECTL bounds{0, 0, width, height};
  (void)view->Draw(plat::DVASPECT_CONTENT, -1, dc, &bounds);
  plat::DeleteDC(dc);
  std::string shows;
  for (const plat::TextRecord& text : surface->texts()) {
    // Controls draw GBK text, as every narrow text of the machine.
    shows += (shows.empty() ? "" : "|") + plat::GbkToUtf8(text.text);
  }
  return shows;
}

}  // namespace

PageObjects::PageObjects() : m_window(std::make_unique<PageWindow>()) {}

PageObjects::~PageObjects() { CloseAll(); }

PageObjects::Outcome PageObjects::Embed(const PageElement& element, plat::IDispatch* control) {
  Outcome outcome;
  ComPtr<plat::IOleObject> object;
  if (FAILED(control->QueryInterface(plat::IID_IOleObject, object.ReceiveVoid()))) {
    return outcome;
  }
  plat::DWORD status = 0;
  (void)object->GetMiscStatus(plat::DVASPECT_CONTENT, &status);
  const bool site_first = (status & plat::OLEMISC_SETCLIENTSITEFIRST) != 0;

  auto* site = new plat::ComObject<ObjectSite>(nullptr, m_window->hwnd(),
                                                plat::RECTL{0, m_next_top, 0, m_next_top});
  ComPtr<plat::IOleClientSite> site_reference(static_cast<plat::IOleClientSite*>(site));
  plat::IOleClientSite* client_site = site_reference.get();
  auto let_go = [&] {
    site->Close();
    (void)object->Close(plat::OLECLOSE_NOSAVE);
    (void)object->SetClientSite(nullptr);
  };
  HRESULT hr = site_first ? object->SetClientSite(client_site) : plat::S_OK;
  ComPtr<plat::IPersistPropertyBag> persist;
  if (plat::SUCCEEDED(hr) &&
      plat::SUCCEEDED(object.As(plat::IID_IPersistPropertyBag, &persist))) {
    ComPtr<plat::IPropertyBag> bag =
        CreatePagePropertyBag(ObjectProperties(element.width, element.height, element.params));
    hr = persist->Load(bag.get(), nullptr);
    if (FAILED(hr)) {
      let_go();
      outcome.scriptable = false;
      outcome.error = "the control refused its parameters (" + plat::HresultText(hr) + ")";
      return outcome;
    }
  }
  if (plat::SUCCEEDED(hr) && !site_first) {
    hr = object->SetClientSite(client_site);
  }

  // The element's size where it gives one, else the control's own extent.
  plat::SIZEL extent{0, 0};
  (void)object->GetExtent(plat::DVASPECT_CONTENT, &extent);
  auto width = ParseObjectPixels(element.width);
  auto height = ParseObjectPixels(element.height);
  plat::RECTL position{0, m_next_top, 0, m_next_top};
  position.right = std::clamp<plat::LONG>(width ? *width : plat::HimetricToPixels(extent.cx), 0,
                                          kMaxObjectPixels);
  position.bottom = m_next_top + std::clamp<plat::LONG>(
                                     height ? *height : plat::HimetricToPixels(extent.cy), 0,
                                     kMaxObjectPixels);
  ComPtr<plat::IOleInPlaceObject> in_place;
  (void)object.As(plat::IID_IOleInPlaceObject, &in_place);
  site->SetInPlaceObject(in_place.get());

  Held held;
  held.shown.id = element.id;
  if (plat::SUCCEEDED(hr)) {
    site->Place(position);
    hr = object->DoVerb(plat::OLEIVERB_INPLACEACTIVATE, nullptr, client_site, 0,
                        m_window->hwnd(), &site->position());
  }
  if (FAILED(hr)) {
    outcome.error = "the control could not be activated on the page (" +
                    plat::HresultText(hr) + ")";
  } else {
    held.shown.shows = DrawnTexts(object.get(), site->position());
  }
  m_next_top = site->position().bottom;
  held.object = std::move(object);
  held.site_reference = std::move(site_reference);
  held.site = site;
  m_held.push_back(std::move(held));
  return outcome;
}

void PageObjects::CloseAll() {
  while (!m_held.empty()) {
    Held held = std::move(m_held.back());
    m_held.pop_back();
    ComPtr<plat::IOleInPlaceObject> in_place;
    if (plat::SUCCEEDED(held.object.As(plat::IID_IOleInPlaceObject, &in_place))) {
      (void)in_place->InPlaceDeactivate();
    }
    held.site->Close();
    (void)held.object->Close(plat::OLECLOSE_NOSAVE);
    (void)held.object->SetClientSite(nullptr);
  }
}

std::vector<PageObject> PageObjects::objects() const {
  std::vector<PageObject> shown;
  for (const Held& held : m_held) {
    PageObject object = held.shown;
    object.position = held.site->position();
    object.active = held.site->active();
    shown.push_back(std::move(object));
  }
  return shown;
}

}  // namespace pagehost
