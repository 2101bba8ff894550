// What the module gives every control beside its dispatch interface, as the control base of the
// class library does: embedding in a container (client site, verbs, extent), in-place activation
// in the container's window, the view the container draws through (the placeholder drawing with
// the library's caption unless the control draws itself), and initialisation from the container's
// property bag through the control's property map. Controls have no window of their own: the
// container draws them, as it does the class library's windowless controls.
#pragma once

#include <string>
#include <vector>

#include "control_module/device_context.h"
#include "platform/com/ole_control.h"
#include "platform/com/persist.h"
#include "platform/com/unknown.h"

namespace control_module {

// One entry of a control's property map: a name the property bag is asked for, the type it is
// read as, and where the value goes.
struct PersistedProperty {
  enum class Target { ExtentWidth, ExtentHeight, Dispatch };
  std::u16string name;
  plat::VARTYPE type = plat::VT_EMPTY;
  Target target = Target::Dispatch;
  plat::DISPID dispid = 0;  // Target::Dispatch: the property put on the control's interface
};

// The property map every control of the suite has: its extent as "_cx" and "_cy" (HIMETRIC,
// unsigned 32-bit), nothing of its interface.
std::vector<PersistedProperty> ExtentPropertyMap();

// The class library's default extent of a new control: 2 by 2 inches.
constexpr plat::LONG kDefaultExtentHimetric = 2 * plat::kHimetricPerInch;

// A control's embedding state and its interfaces. A control class derives from it beside its
// dispatch interface, asks QueryControlInterface for the IIDs its own table does not answer, and
// gives its dispatch interface through ControlDispatch. Not thread-safe: used on the control's
// thread, as every call of a single-threaded apartment.
class OleControl : public plat::IOleObject,
                   public plat::IOleInPlaceObject,
                   public plat::IViewObject2,
                   public plat::IPersistPropertyBag {
 public:
  // clsid: the control's class. caption: GBK text of the placeholder drawing.
  OleControl(const plat::CLSID& clsid, std::string caption,
             std::vector<PersistedProperty> property_map = ExtentPropertyMap());
  OleControl(const OleControl&) = delete;
  OleControl& operator=(const OleControl&) = delete;
  virtual ~OleControl();

  // Writes a referenced pointer for iid when it is one of the interfaces above (or IOleWindow,
  // IViewObject, IPersist); E_NOINTERFACE and NULL otherwise.
  plat::HRESULT QueryControlInterface(plat::REFIID iid, void** object);

  // IOleObject.
  plat::HRESULT SetClientSite(plat::IOleClientSite* site) override;
  plat::HRESULT GetClientSite(plat::IOleClientSite** site) override;
  plat::HRESULT SetHostNames(plat::LPCOLESTR container_application,
                             plat::LPCOLESTR container_object) override;
  plat::HRESULT Close(plat::DWORD save_option) override;
  plat::HRESULT DoVerb(plat::LONG verb, const void* message, plat::IOleClientSite* site,
                       plat::LONG index, plat::HWND parent,
                       const plat::RECTL* position) override;
  plat::HRESULT GetUserClassID(plat::CLSID* clsid) override;
  plat::HRESULT SetExtent(plat::DWORD aspect, const plat::SIZEL* extent) override;
  plat::HRESULT GetExtent(plat::DWORD aspect, plat::SIZEL* extent) override;
  plat::HRESULT GetMiscStatus(plat::DWORD aspect, plat::DWORD* status) override;

  // IOleWindow and IOleInPlaceObject. GetWindow answers E_FAIL: the control has no window.
  plat::HRESULT GetWindow(plat::HWND* window) override;
  plat::HRESULT ContextSensitiveHelp(plat::BOOL enter_mode) override;
  plat::HRESULT InPlaceDeactivate() override;
  plat::HRESULT UIDeactivate() override;
  plat::HRESULT SetObjectRects(const plat::RECTL* position, const plat::RECTL* clip) override;
  plat::HRESULT ReactivateAndUndo() override;

  // IViewObject2.
  plat::HRESULT Draw(plat::DWORD aspect, plat::LONG index, plat::HDC draw_dc,
                     const plat::RECTL* bounds) override;
  plat::HRESULT GetExtent(plat::DWORD aspect, plat::LONG index, plat::SIZEL* extent) override;

  // IPersistPropertyBag.
  plat::HRESULT GetClassID(plat::CLSID* clsid) override;
  plat::HRESULT InitNew() override;
  plat::HRESULT Load(plat::IPropertyBag* bag, plat::IErrorLog* log) override;
  plat::HRESULT Save(plat::IPropertyBag* bag, plat::BOOL clear_dirty,
                     plat::BOOL save_all) override;

  // The embedding state, for the control's own methods and tests.
  const plat::SIZEL& extent() const { return m_extent; }
  bool in_place_active() const { return m_in_place_active; }
  bool ui_active() const { return m_ui_active; }
  bool initialised() const { return m_initialised; }
  // The rectangle given at activation or by SetObjectRects (site window pixels).
  const plat::RECTL& position() const { return m_position; }
  // The container's window the control is active in; NULL when not active.
  plat::HWND container_window() const { return m_container_window; }

 protected:
  // The control's dispatch interface, which property map entries with Target::Dispatch are put
  // through (not referenced).
  virtual plat::IDispatch* ControlDispatch() = 0;
  // The control's drawing; the default is the placeholder with the caption.
  virtual plat::HRESULT OnDraw(DeviceContext& context, const RECT& bounds);

 private:
  plat::HRESULT InPlaceActivate(plat::IOleClientSite* site, plat::HWND parent,
                                const plat::RECTL* position, bool ui_activate);
  plat::HRESULT ReadProperty(const PersistedProperty& property, plat::IPropertyBag* bag,
                             plat::IErrorLog* log);

  plat::CLSID m_clsid;
  std::string m_caption;
  std::vector<PersistedProperty> m_property_map;
  plat::ComPtr<plat::IOleClientSite> m_client_site;
  plat::ComPtr<plat::IOleInPlaceSite> m_in_place_site;
  plat::SIZEL m_extent{kDefaultExtentHimetric, kDefaultExtentHimetric};
  plat::RECTL m_position{0, 0, 0, 0};
  plat::HWND m_container_window = nullptr;
  bool m_initialised = false;
  bool m_in_place_active = false;
  bool m_ui_active = false;
};

}  // namespace control_module
