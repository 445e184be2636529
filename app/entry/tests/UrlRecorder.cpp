#include "UrlRecorder.h"

namespace korvane::app::testing {

void UrlRecorder::open(const QUrl& url)
{
    urls << url.toString();
}

} // namespace korvane::app::testing
