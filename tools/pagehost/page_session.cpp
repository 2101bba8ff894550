// The page's session kept as a pointer in the engine's stash.
#include "tools/pagehost/page_session.h"

namespace pagehost {

void AttachSession(duk_context* context, PageSession* session) {
  duk_push_global_stash(context);
  duk_push_pointer(context, session);
  duk_put_prop_string(context, -2, DUK_HIDDEN_SYMBOL("session"));
  duk_pop(context);
}

PageSession& SessionOf(duk_context* context) {
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, DUK_HIDDEN_SYMBOL("session"));
  auto* session = static_cast<PageSession*>(duk_get_pointer(context, -1));
  duk_pop_2(context);
  return *session;
}

}  // namespace pagehost
