// The control base's embedding: the verbs a container uses to place the control, the in-place
// state kept in step with the container's site, drawing through the module's placeholder, and
// the property map read from a property bag the way the class library reads it: a property the
// bag lacks or cannot convert keeps its default, one the control refuses fails the load.
#include "control_module/ole_control.h"

#include <utility>

#include "control_module/gdi_device_context.h"

namespace control_module {

using plat::FAILED;
using plat::HRESULT;

namespace {

// A property put or get that failed may have filled the exception's texts; the caller only wants
// the HRESULT.
void FreeException(plat::EXCEPINFO& exception) {
  // Runs after each Invoke, whether or not it failed. The EXCEPINFO is zero-initialised before
  // every call, so fields the callee left alone are null.
  plat::SysFreeString(exception.bstrSource);
  plat::SysFreeString(exception.bstrDescription);
  plat::SysFreeString(exception.bstrHelpFile);
}

}  // namespace

// Two extent properties persisted as 4-byte integers under _cx and _cy. ReadProperty and Save
// handle these targets directly, so no dispatch call is made for them.
std::vector<PersistedProperty> ExtentPropertyMap() {
  return {{u"_cx", plat::VT_I4, PersistedProperty::Target::ExtentWidth, 0},
          {u"_cy", plat::VT_I4, PersistedProperty::Target::ExtentHeight, 0}};
}

OleControl::OleControl(const plat::CLSID& clsid, std::string caption,
                       std::vector<PersistedProperty> property_map)
    : m_clsid(clsid), m_caption(std::move(caption)), m_property_map(std::move(property_map)) {}

OleControl::~OleControl() = default;

HRESULT OleControl::QueryControlInterface(plat::REFIID iid, void** object) {
  // IOleWindow resolves through the IOleInPlaceObject base and IPersist through
  // IPersistPropertyBag, so each shared base interface maps to one fixed pointer.
  // QueryInterfaceFromTable picks the entry matching iid.
  plat::InterfaceEntry entries[] = {
      {&plat::IID_IOleObject, static_cast<plat::IOleObject*>(this)},
      {&plat::IID_IOleInPlaceObject, static_cast<plat::IOleInPlaceObject*>(this)},
      {&plat::IID_IOleWindow, static_cast<plat::IOleInPlaceObject*>(this)},
      {&plat::IID_IViewObject2, static_cast<plat::IViewObject2*>(this)},
      {&plat::IID_IViewObject, static_cast<plat::IViewObject2*>(this)},
      {&plat::IID_IPersistPropertyBag, static_cast<plat::IPersistPropertyBag*>(this)},
      {&plat::IID_IPersist, static_cast<plat::IPersistPropertyBag*>(this)}};
  return plat::QueryInterfaceFromTable(entries, sizeof(entries) / sizeof(entries[0]), iid,
                                       object);
}

HRESULT OleControl::SetClientSite(plat::IOleClientSite* site) {
  // Releasing the site first deactivates in place, which also UI-deactivates and notifies the
  // in-place site, before the client site is replaced by null.
  if (site == nullptr) {
    // The container lets the control go: nothing of it may be held past this call.
    (void)InPlaceDeactivate();
  }
  m_client_site = plat::ComPtr<plat::IOleClientSite>(site);
  return plat::S_OK;
}

// Hands out the held site with an extra reference for the caller. When no site is held it yields
// null, still with S_OK.
HRESULT OleControl::GetClientSite(plat::IOleClientSite** site) {
  if (site == nullptr) {
    return plat::E_POINTER;
  }
  *site = m_client_site.get();
  if (*site != nullptr) {
    (*site)->AddRef();
  }
  return plat::S_OK;
}

HRESULT OleControl::SetHostNames(plat::LPCOLESTR, plat::LPCOLESTR) { return plat::S_OK; }

HRESULT OleControl::Close(plat::DWORD save_option) {
  (void)InPlaceDeactivate();
  // The site is asked to save only for OLECLOSE_SAVEIFDIRTY and only when a site is held. The
  // save's result is ignored, so Close returns S_OK.
  if (save_option == plat::OLECLOSE_SAVEIFDIRTY && m_client_site) {
    (void)m_client_site->SaveObject();
  }
  return plat::S_OK;
}

HRESULT OleControl::DoVerb(plat::LONG verb, const void*, plat::IOleClientSite* site, plat::LONG,
                           plat::HWND parent, const plat::RECTL* position) {
  // Primary, show and UI-activate all go to full UI activation, while in-place activate stops
  // short of it. Hide only leaves UI activation and keeps the in-place state. Other positive verbs
  // get OLEOBJ_S_INVALIDVERB and other non-positive ones get E_NOTIMPL.
  switch (verb) {
    case plat::OLEIVERB_PRIMARY:
    case plat::OLEIVERB_SHOW:
    case plat::OLEIVERB_UIACTIVATE:
      return InPlaceActivate(site, parent, position, true);
    case plat::OLEIVERB_INPLACEACTIVATE:
      return InPlaceActivate(site, parent, position, false);
    case plat::OLEIVERB_HIDE:
      return UIDeactivate();
    default:
      return verb > 0 ? plat::OLEOBJ_S_INVALIDVERB : plat::E_NOTIMPL;
  }
}

HRESULT OleControl::InPlaceActivate(plat::IOleClientSite* site, plat::HWND parent,
                                    const plat::RECTL* position, bool ui_activate) {
  // A site passed with the verb is adopted only when SetClientSite left none. An existing site is
  // kept even if a different one is passed.
  if (!m_client_site && site != nullptr) {
    m_client_site = plat::ComPtr<plat::IOleClientSite>(site);
  }
  if (!m_client_site) {
    return plat::E_UNEXPECTED;
  }
  // When the control is already in-place active, the window context is not read again and the
  // position is not updated. Only UI activation can follow.
  if (!m_in_place_active) {
    plat::ComPtr<plat::IOleInPlaceSite> in_place;
    if (FAILED(m_client_site.As(plat::IID_IOleInPlaceSite, &in_place))) {
      return plat::E_FAIL;
    }
    // Any answer other than S_OK, S_FALSE included, refuses activation.
    if (in_place->CanInPlaceActivate() != plat::S_OK) {
      return plat::E_FAIL;
    }
    HRESULT hr = in_place->OnInPlaceActivate();
    if (FAILED(hr)) {
      return hr;
    }
    plat::RECTL from_site{0, 0, 0, 0};
    plat::RECTL clip{0, 0, 0, 0};
    hr = in_place->GetWindowContext(&from_site, &clip);
    // OnInPlaceActivate has already succeeded at this point. Every later failure therefore sends
    // OnInPlaceDeactivate, so the site is not left treating the control as active.
    if (FAILED(hr)) {
      (void)in_place->OnInPlaceDeactivate();
      return hr;
    }
    // The site's window is asked for only when the verb gave no parent window.
    if (parent == nullptr && FAILED(in_place->GetWindow(&parent))) {
      (void)in_place->OnInPlaceDeactivate();
      return plat::E_FAIL;
    }
    // The site's rectangle is where the container laid the control out; the verb's rectangle
    // is the container's word at this moment and wins when given.
    m_position = position != nullptr ? *position : from_site;
    m_container_window = parent;
    // Members change only after every step has succeeded, so a failure leaves the control inactive
    // with no in-place site held.
    m_in_place_site = std::move(in_place);
    m_in_place_active = true;
  }
  if (ui_activate && !m_ui_active) {
    // On failure the in-place state stays while m_ui_active remains false, so a later verb can
    // retry UI activation.
    const HRESULT hr = m_in_place_site->OnUIActivate();
    if (FAILED(hr)) {
      return hr;
    }
    m_ui_active = true;
  }
  return plat::S_OK;
}

HRESULT OleControl::GetUserClassID(plat::CLSID* clsid) { return GetClassID(clsid); }

// Checks run in order: aspect, then pointer, then sign. A rejected extent leaves the stored one
// unchanged.
HRESULT OleControl::SetExtent(plat::DWORD aspect, const plat::SIZEL* extent) {
  if (aspect != plat::DVASPECT_CONTENT) {
    return plat::DV_E_DVASPECT;
  }
  if (extent == nullptr) {
    return plat::E_POINTER;
  }
  if (extent->cx < 0 || extent->cy < 0) {
    return plat::E_INVALIDARG;
  }
  m_extent = *extent;
  if (m_in_place_active) {
    // The control recomposes on resize: the container learns the new rectangle and answers
    // with SetObjectRects.
    plat::RECTL moved = m_position;
    // The extent is in HIMETRIC and the position in pixels. The proposed rectangle keeps the
    // top-left corner and only changes size. The site's answer is ignored, and m_position changes
    // only when the container calls SetObjectRects.
    moved.right = moved.left + plat::HimetricToPixels(m_extent.cx);
    moved.bottom = moved.top + plat::HimetricToPixels(m_extent.cy);
    (void)m_in_place_site->OnPosRectChange(&moved);
  }
  return plat::S_OK;
}

HRESULT OleControl::GetExtent(plat::DWORD aspect, plat::SIZEL* extent) {
  if (aspect != plat::DVASPECT_CONTENT) {
    return plat::DV_E_DVASPECT;
  }
  if (extent == nullptr) {
    return plat::E_POINTER;
  }
  *extent = m_extent;
  return plat::S_OK;
}

HRESULT OleControl::GetMiscStatus(plat::DWORD aspect, plat::DWORD* status) {
  if (status == nullptr) {
    return plat::E_POINTER;
  }
  *status = 0;
  if (aspect != plat::DVASPECT_CONTENT) {
    return plat::DV_E_DVASPECT;
  }
  *status = plat::OLEMISC_RECOMPOSEONRESIZE | plat::OLEMISC_CANTLINKINSIDE |
            plat::OLEMISC_INSIDEOUT | plat::OLEMISC_ACTIVATEWHENVISIBLE |
            plat::OLEMISC_SETCLIENTSITEFIRST;
  return plat::S_OK;
}

// The control has no window of its own, so this always fails and yields a null window.
HRESULT OleControl::GetWindow(plat::HWND* window) {
  if (window == nullptr) {
    return plat::E_POINTER;
  }
  *window = nullptr;
  return plat::E_FAIL;
}

HRESULT OleControl::ContextSensitiveHelp(plat::BOOL) { return plat::E_NOTIMPL; }

HRESULT OleControl::InPlaceDeactivate() {
  // Deactivating an inactive control succeeds without doing anything, which is why
  // SetClientSite(nullptr) and Close can call this every time.
  if (!m_in_place_active) {
    return plat::S_OK;
  }
  (void)UIDeactivate();
  // The site is let go before it is told, so a site that releases the control from its
  // notification finds nothing left to deactivate.
  plat::ComPtr<plat::IOleInPlaceSite> site = std::move(m_in_place_site);
  m_in_place_active = false;
  m_container_window = nullptr;
  return site->OnInPlaceDeactivate();
}

HRESULT OleControl::UIDeactivate() {
  if (!m_ui_active) {
    return plat::S_OK;
  }
  // The flag is cleared before the site is told, so a re-entrant call finds the control already
  // UI-inactive.
  m_ui_active = false;
  return m_in_place_site ? m_in_place_site->OnUIDeactivate(plat::kFalse) : plat::S_OK;
}

HRESULT OleControl::SetObjectRects(const plat::RECTL* position, const plat::RECTL*) {
  if (position == nullptr) {
    return plat::E_POINTER;
  }
  // Only the position is kept; the clip rectangle is ignored.
  m_position = *position;
  return plat::S_OK;
}

HRESULT OleControl::ReactivateAndUndo() { return plat::E_NOTIMPL; }

HRESULT OleControl::Draw(plat::DWORD aspect, plat::LONG, plat::HDC draw_dc,
                         const plat::RECTL* bounds) {
  if (aspect != plat::DVASPECT_CONTENT) {
    return plat::DV_E_DVASPECT;
  }
  if (draw_dc == nullptr || bounds == nullptr) {
    return plat::E_INVALIDARG;
  }
  // Wraps the container's DC only for this call. The RECTL is copied field by field into the
  // module's RECT.
  GdiDeviceContext context(draw_dc);
  return OnDraw(context, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom});
}

HRESULT OleControl::GetExtent(plat::DWORD aspect, plat::LONG, plat::SIZEL* extent) {
  return GetExtent(aspect, extent);
}

HRESULT OleControl::OnDraw(DeviceContext& context, const RECT& bounds) {
  // Draws the placeholder rectangle with the control's caption centred in bounds.
  return DrawPlaceholder(context, bounds, m_caption.c_str());
}

HRESULT OleControl::GetClassID(plat::CLSID* clsid) {
  if (clsid == nullptr) {
    return plat::E_POINTER;
  }
  *clsid = m_clsid;
  return plat::S_OK;
}

HRESULT OleControl::InitNew() {
  // InitNew and Load each mark the control initialised, so after either has succeeded, any further
  // call of either returns E_UNEXPECTED.
  if (m_initialised) {
    return plat::E_UNEXPECTED;
  }
  m_initialised = true;
  return plat::S_OK;
}

HRESULT OleControl::Load(plat::IPropertyBag* bag, plat::IErrorLog* log) {
  if (bag == nullptr) {
    return plat::E_POINTER;
  }
  if (m_initialised) {
    return plat::E_UNEXPECTED;
  }
  // Properties are read in map order, and the first failure stops the load with that HRESULT.
  // Properties already read stay applied and m_initialised stays false.
  for (const PersistedProperty& property : m_property_map) {
    const HRESULT hr = ReadProperty(property, bag, log);
    if (FAILED(hr)) {
      return hr;
    }
  }
  m_initialised = true;
  return plat::S_OK;
}

HRESULT OleControl::ReadProperty(const PersistedProperty& property, plat::IPropertyBag* bag,
                                 plat::IErrorLog* log) {
  plat::Variant value;
  // Setting the type first asks the bag to convert the stored value to it. A failed read or
  // conversion leaves the property at its current value.
  value->vt = property.type;
  if (FAILED(bag->Read(property.name.c_str(), value.get(), log))) {
    return plat::S_OK;  // missing or not convertible: the default stays
  }
  switch (property.target) {
    case PersistedProperty::Target::ExtentWidth:
    case PersistedProperty::Target::ExtentHeight: {
      const plat::LONG size = plat::ReadI4(*value);
      // For example, _cx = -5 keeps the current width, while _cy = 300 from the same bag still
      // sets the height.
      if (size < 0) {
        return plat::S_OK;  // a size no control can have: the default stays
      }
      (property.target == PersistedProperty::Target::ExtentWidth ? m_extent.cx : m_extent.cy) =
          size;
      return plat::S_OK;
    }
    case PersistedProperty::Target::Dispatch: {
      // A property put passes its value as one argument named DISPID_PROPERTYPUT, as
      // DISPATCH_PROPERTYPUT requires.
      plat::DISPID named = plat::DISPID_PROPERTYPUT;
      plat::DISPPARAMS params{value.get(), &named, 1, 1};
      plat::EXCEPINFO exception{};
      plat::UINT argument_error = 0;
      const HRESULT hr = ControlDispatch()->Invoke(
          property.dispid, plat::GUID_NULL, plat::LOCALE_USER_DEFAULT, plat::DISPATCH_PROPERTYPUT,
          &params, nullptr, &exception, &argument_error);
      FreeException(exception);
      // A refusal by the control is returned here, and Load stops on it.
      return hr;
    }
  }
  return plat::S_OK;
}

HRESULT OleControl::Save(plat::IPropertyBag* bag, plat::BOOL, plat::BOOL) {
  if (bag == nullptr) {
    return plat::E_POINTER;
  }
  // Every property is written in map order, dispatch ones through a property get and extents from
  // the stored size. The first failing get or write stops the save, leaving earlier writes in the
  // bag.
  for (const PersistedProperty& property : m_property_map) {
    plat::Variant value;
    if (property.target == PersistedProperty::Target::Dispatch) {
      // A property get takes no arguments, and its result lands in value.
      plat::DISPPARAMS params{nullptr, nullptr, 0, 0};
      plat::EXCEPINFO exception{};
      plat::UINT argument_error = 0;
      HRESULT hr = ControlDispatch()->Invoke(property.dispid, plat::GUID_NULL,
                                             plat::LOCALE_USER_DEFAULT,
                                             plat::DISPATCH_PROPERTYGET, &params, value.get(),
                                             &exception, &argument_error);
      FreeException(exception);
      if (FAILED(hr)) {
        return hr;
      }
    } else {
      value = plat::Variant(property.target == PersistedProperty::Target::ExtentWidth
                                ? m_extent.cx
                                : m_extent.cy);
    }
    const HRESULT hr = bag->Write(property.name.c_str(), value.get());
    if (FAILED(hr)) {
      return hr;
    }
  }
  return plat::S_OK;
}

}  // namespace control_module
