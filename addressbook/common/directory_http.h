// The address books' HTTP request helper: one synchronous GET of a directory answer, with the
// address books' user agent, no redirects followed, proxy credentials never applied, failures
// answered with texts that begin with a code in parentheses, and a success buffer that holds
// exactly the body bytes. Buffers are the caller's, released with delete[].
#pragma once

#include <string>
#include <vector>

#include "addressbook/common/connection_settings.h"

namespace addressbook {

// The directory answer for object (path and query, no leading "/") from the connection's server.
// 0: *response holds the body, *response_length its size, no zero byte after it. 1: failure;
// *response holds an error text (length with its zero byte), except in the second generation
// with no server, where nothing is sent and the outputs are untouched. 2: unusable arguments,
// outputs untouched.
int GetProviderData(const ConnectionSettings& settings, const char* object, char** response,
                    unsigned int* response_length);

// One request. verb: 0..6 (POST, GET, HEAD, PUT, LINK, DELETE, UNLINK). port null: "443" when
// secure, else "80". cookie_names and cookie_values: lists joined by "*" (may be null), paired
// by position and sent as this request's Cookie header only. Results as GetProviderData.
int HttpRequest(int secure, int verb, const char* proxy, const char* server, const char* port,
                const char* cookie_names, const char* cookie_values, const char* object,
                void* body, unsigned int body_length, char** response,
                unsigned int* response_length);

// The request itself, port text already chosen. 1 success, 0 failure; a buffer on every path.
int SendHttpRequest(int secure, int verb, const char* proxy, const char* server, const char* port,
                    const char* cookie_names, const char* cookie_values, const char* object,
                    void* body, unsigned int body_length, char** response,
                    unsigned int* response_length);

// Appends each maximal run of characters other than "*" to tokens; null appends nothing.
void SplitTokens(const char* text, std::vector<std::string>* tokens);

// url: "http[s]://host[:port][/object]" (lower-cased and trimmed first). 2 when it is not of
// that shape; otherwise HttpRequest's result. The response length is not handed back.
int HttpRequestUrl(const char* url, const char* cookie_names, const char* cookie_values,
                   char** response);

// Form encoding: letters and digits stay, white space becomes "+", other bytes "%XX". With no
// destination, *size becomes 3 * length + 1 and the result is 1; a smaller *size gives 0;
// otherwise the text and its zero byte are written, *size is their count and the result 1.
int FormUrlEncode(const char* source, char* destination, unsigned int* size);

}  // namespace addressbook
