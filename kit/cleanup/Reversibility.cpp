#include "cleanup/Reversibility.h"

#include "support/Localized.h"

namespace korvane {

std::string title(Reversibility reversibility)
{
    switch (reversibility) {
    case Reversibility::movesToTrash:
        return localized("Reversible \xE2\x80\x94 items move to the Trash", "What a cleanup does");
    case Reversibility::redownloadable:
        return localized("Permanent, but can be downloaded again", "What a cleanup does");
    case Reversibility::permanent:
        return localized("Permanent", "What a cleanup does: can't be undone");
    case Reversibility::manual:
        break;
    }
    return localized("Described in the guide", "What a cleanup does: the person follows a guide");
}

} // namespace korvane
