// A SOAP call: posts a request message to a web service as a core task and
// hands the parsed answer to one response callback on the worker thread.
#pragma once
#include <cstdint>
#include <string>

namespace OnlineSvc {

class SoapAnswer;
class SoapMessage;
struct HttpPost;

// result: 0, an HTTP result code, 7 also for an answer that is not
// well-formed XML, 1 when the answer cannot be held, 18 after a cancel.
using SoapResponseCallback = void (*)(int result, const SoapMessage* request, SoapAnswer* answer, void* user);
// Adds the call's attachments to its post; false fails the call (result 1).
using SoapAttachmentCallback = bool (*)(HttpPost* post, void* user);

struct SoapCall;

// Starts the call as a core task without time-out. The message stays the
// caller's. Null when the task cannot be started (the callback is not called).
SoapCall* SoapCallNew(const char* url, const char* soapAction, const SoapMessage* message,
                      SoapResponseCallback response, void* user);
SoapCall* SoapCallNewWithAttachment(const char* url, const char* soapAction, const SoapMessage* message,
                                    SoapResponseCallback response, SoapAttachmentCallback attach, void* user);
// Cancels a running call: its callback gets 18. Only before its callback
// ran: the call is freed once its task is cleaned up.
void SoapCallCancel(SoapCall* call);

}  // namespace OnlineSvc
