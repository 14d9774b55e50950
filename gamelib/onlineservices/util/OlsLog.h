// The online-service modules' log: formatted lines handed to a sink the
// application installs (none by default). Secrets are never passed here.
#pragma once

namespace OnlineSvc {

using OlsLogSink = void (*)(const char* line);
void OlsSetLogSink(OlsLogSink sink);
void OlsLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace OnlineSvc
