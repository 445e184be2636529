#include "records/RemovalMethod.h"

#include "support/Localized.h"

namespace korvane {

std::string title(RemovalMethod method)
{
    switch (method) {
    case RemovalMethod::trash:
        return localized("Move to Trash", "How chosen files are removed");
    case RemovalMethod::permanent:
        break;
    }
    return localized("Delete Permanently", "How chosen files are removed");
}

} // namespace korvane
