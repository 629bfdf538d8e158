// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/HttpPost.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {
// Gathers the answer body up to Max bytes; TooLong records that the transfer was cut for going
// over that limit.
struct TBody {
    std::string Text;
    size_t Max = 0;
    bool TooLong = false;
};

// The libcurl write callback: it takes each chunk whole or stops the transfer. Returning fewer
// bytes than size * count makes curl_easy_perform fail. With Max 64 and 60 bytes held, a chunk of
// 8 gives 68 > 64, so nothing of it is kept.
size_t TakeBody(char* data, size_t size, size_t count, void* user) {
    TBody& body = *static_cast<TBody*>(user);
    const size_t n = size * count;
    if (body.Text.size() + n > body.Max) {
        body.TooLong = true;
        return 0; // stops the transfer
    }
    body.Text.append(data, n);
    return n;
}
} // namespace

THttpAnswer HttpPost(const std::string& url, const std::string& body, size_t maxBody,
                     const char* contentType) {
    static std::once_flag once;
    // curl_global_init runs once for the process, before the first handle is made, even when
    // several threads post at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    THttpAnswer answer;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        answer.Error = "no HTTP client";
        return answer;
    }
    TBody taken;
    taken.Max = maxBody;
    // Zeroed so that an empty message can be told apart from one curl wrote; it must outlive
    // curl_easy_perform.
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy this buffer; body stays alive through perform. The explicit size lets
    // bytes of value zero pass.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, HttpConnectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, HttpTotalSeconds);
    // Timeouts work without signals, which a program with several threads needs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Rollix");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &taken);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    struct curl_slist* headers =
        curl_slist_append(nullptr, (std::string("Content-Type: ") + contentType).c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    const CURLcode result = curl_easy_perform(c);
    curl_slist_free_all(headers);
    // Read even after a failure; it stays 0 when no answer arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.Status);
    // Checked first: cutting the transfer also makes perform fail, and the size limit is the
    // clearer message.
    if (taken.TooLong) {
        answer.Error = "the answer is longer than " + std::to_string(maxBody) + " bytes";
    } else if (result != CURLE_OK) {
        answer.Error = message[0] ? message : curl_easy_strerror(result);
    } else if (answer.Status < 200 || answer.Status > 299) {
        answer.Error = "HTTP status " + std::to_string(answer.Status);
    } else {
        answer.Ok = true;
        answer.Body = std::move(taken.Text);
    }
    return answer;
}
