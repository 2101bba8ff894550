#include "foundation/message_boxes.h"

#include "platform/ui/message_box.h"

namespace vexa {

int MessageBoxOk(const plat::CString& text, const plat::CString& caption, plat::UINT icon) {
  return plat::MessageBoxA(nullptr, text, caption, plat::MB_OK | icon);
}

int MessageBoxYesNo(const plat::CString& text, const plat::CString& caption) {
  int answer = plat::MessageBoxA(nullptr, text, caption,
                                 plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
  return answer == plat::IDYES ? plat::IDYES : plat::IDNO;
}

}  // namespace vexa
