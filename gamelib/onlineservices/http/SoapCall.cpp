/*
 * Sends one SOAP request as a core task and hands the parsed answer to a callback. One SoapCall
 * record is the user data of both the task and the HTTP request: execute builds the post and
 * starts the request, think drives it, the HTTP callback parses the body and sets done, completed
 * reports the result and cleanup frees the record. The message is only borrowed, so the caller
 * must keep it until the call is over.
 */
#include "gamelib/onlineservices/http/SoapCall.h"

#include <cstdlib>
#include <new>

#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/HttpEngine.h"
#include "gamelib/onlineservices/http/HttpPost.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"
#include "gamelib/onlineservices/http/SoapMessage.h"

namespace OnlineSvc {

struct SoapCall {
  std::string url;
  std::string action;  // the SOAPAction line without its line end
  const SoapMessage* message = nullptr;
  SoapAnswer* answer = nullptr;
  // Handle of the HTTP request in flight; -1 when there is none to drive or cancel.
  int request = -1;
  int result = 0;
  // Needed beside result, whose starting value 0 also means success.
  bool done = false;
  SoapResponseCallback response = nullptr;
  SoapAttachmentCallback attach = nullptr;
  void* user = nullptr;
  HttpPost* post = nullptr;
  CoreTask* task = nullptr;
};

namespace {

bool SoapOnHttpDone(int /*request*/, int result, char* body, int64_t length, void* user) {
  auto* c = static_cast<SoapCall*>(user);
  c->request = -1;
  c->done = true;
  c->result = result;
  if (result == 0) {
    int parsed = 0;
    c->answer = SoapAnswer::Parse(body, static_cast<size_t>(length), &parsed);
    c->result = parsed;
  }
  return true;
}

void SoapTaskExecute(void* user) {
  auto* c = static_cast<SoapCall*>(user);
  c->post = HttpPostNew();
  if (!c->post) {
    c->done = true;
    c->result = kHttpResultOutOfMemory;
    return;
  }
  // The post belongs to the call and is freed in cleanup, so the HTTP side must not free it too.
  HttpPostSetAutoFree(c->post, false);
  if (!HttpPostAddXml(c->post, c->message) || (c->attach && !c->attach(c->post, c->user))) {
    c->done = true;
    c->result = kHttpResultOutOfMemory;
    return;
  }
  const std::string headers = c->action + "\r\n";
  c->request = HttpRequest(c->url.c_str(), headers.c_str(), nullptr, 0, c->post, false, false, nullptr,
                           SoapOnHttpDone, c);
  if (c->request < 0) {
    c->done = true;
    c->result = kHttpResultBadUrl;
  }
}

int32_t SoapTaskThink(void* user) {
  auto* c = static_cast<SoapCall*>(user);
  if (!c->done && c->request >= 0) HttpThinkRequest(c->request);
  return c->done ? c->result : kCoreTaskBusy;
}

void SoapTaskCancel(void* user) {
  auto* c = static_cast<SoapCall*>(user);
  if (c->request >= 0) HttpCancelRequest(c->request);
  c->request = -1;
  c->done = true;
  c->result = kHttpResultCancelled;
}

void SoapTaskCompleted(void* user, int32_t result) {
  auto* c = static_cast<SoapCall*>(user);
  // The answer is deleted in cleanup, so the callback must take what it needs before it returns.
  if (c->response) c->response(result, c->message, result == 0 ? c->answer : nullptr, c->user);
}

int32_t SoapTaskCleanup(void* user) {
  auto* c = static_cast<SoapCall*>(user);
  // A request still in flight holds this record as its user data, so it is cancelled before the
  // record goes.
  if (c->request >= 0) HttpCancelRequest(c->request);
  delete c->answer;
  HttpPostFree(c->post);
  delete c;
  return 1;
}

}  // namespace

SoapCall* SoapCallNewWithAttachment(const char* url, const char* soapAction, const SoapMessage* message,
                                    SoapResponseCallback response, SoapAttachmentCallback attach, void* user) {
  if (!url || !message) return nullptr;
  auto* c = new (std::nothrow) SoapCall;
  CoreTask* t = c ? CoreNewTask() : nullptr;
  if (!t) {
    delete c;
    return nullptr;
  }
  c->url = url;
  c->action = soapAction ? soapAction : "";
  c->message = message;
  c->response = response;
  c->attach = attach;
  c->user = user;
  c->task = t;
  t->userData = c;
  t->execute = SoapTaskExecute;
  t->think = SoapTaskThink;
  t->cancel = SoapTaskCancel;
  t->completed = SoapTaskCompleted;
  t->cleanup = SoapTaskCleanup;
  // Started last, because the running task reads the hooks and fields set above.
  CoreExecuteTask(t, 0);
  return c;
}

SoapCall* SoapCallNew(const char* url, const char* soapAction, const SoapMessage* message,
                      SoapResponseCallback response, void* user) {
  return SoapCallNewWithAttachment(url, soapAction, message, response, nullptr, user);
}

void SoapCallCancel(SoapCall* call) {
  if (call) CoreCancelTask(call->task);
}

}  // namespace OnlineSvc
