// The page's embedded controls, hosted the way the browser hosts an <object>: the control gets a
// client site first (when it asks for that), its <param> values and size through its property
// bag, then it is activated in place on the page's window, a headless window of the machine, at
// its place in the page's layout, and drawn once through its view. When the page goes, every
// control is deactivated, closed and let go of its site. Objects are laid out one below the other
// at the left edge, as wide and high as their element asks, else as their extent says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/ole_control.h"
#include "platform/com/unknown.h"
#include "tools/pagehost/html_page.h"

namespace pagehost {

// One embedded control as the page showed it.
struct PageObject {
  std::string id;
  plat::RECTL position{0, 0, 0, 0};  // page window pixels
  bool active = false;               // activated in place (its site says so)
  std::string shows;                 // the texts its view drew, UTF-8, joined by "|"
};

class PageWindow;
class ObjectSite;

// Not thread-safe: the page's UI thread only.
class PageObjects {
 public:
  PageObjects();
  ~PageObjects();
  PageObjects(const PageObjects&) = delete;
  PageObjects& operator=(const PageObjects&) = delete;

  struct Outcome {
    bool scriptable = true;  // false: the control refused; the page does not get it
    std::string error;       // "" when all went well, else why (UTF-8)
  };
  // Embeds control (created for element, its site URL already given). A control without the
  // embedding interfaces stays scriptable only, as the browser leaves an automation object.
  Outcome Embed(const PageElement& element, plat::IDispatch* control);

  // Deactivates, closes and lets go every control, last embedded first. The destructor does it
  // too; calling it twice does nothing more.
  void CloseAll();

  // The controls as they stand now (their site's view of them).
  std::vector<PageObject> objects() const;

 private:
  struct Held {
    PageObject shown;
    plat::ComPtr<plat::IOleObject> object;
    plat::ComPtr<plat::IOleClientSite> site_reference;
    ObjectSite* site = nullptr;  // the object site_reference holds
  };

  std::unique_ptr<PageWindow> m_window;
  std::vector<Held> m_held;
  plat::LONG m_next_top = 0;
};

}  // namespace pagehost
