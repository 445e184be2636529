#include "safety/OrphanCandidate.h"

#include "support/Localized.h"

#include <array>

namespace korvane {

namespace {

// The English keys of one noun's texts.
struct NounTexts {
    std::string_view noun;
    std::string_view leftover;
    std::string_view cleanup;
    std::string_view recovery;
    std::string_view countedRecovery;
    std::string_view lastModified;
};

constexpr std::array<NounTexts, 11> nounTexts{{
    {"cache folder", "%@ cache folder", "Remove abandoned %@ cache folder",
     "Removing this cache folder should recover approximately %@.",
     "Removing %lld cache folders should recover approximately %@.",
     "This %@ cache folder was last modified %lld days ago."},
    {"device backup", "%@ data", "Remove abandoned %@ data",
     "Removing this device backup should recover approximately %@.",
     "Removing %lld device backups should recover approximately %@.",
     "This %@ device backup was last modified %lld days ago."},
    {"emulator directory", "%@ emulator directory", "Remove abandoned %@ emulator directory",
     "Removing this emulator directory should recover approximately %@.",
     "Removing %lld emulator directories should recover approximately %@.",
     "This %@ emulator directory was last modified %lld days ago."},
    {"model or dataset", "%@ data", "Remove abandoned %@ data",
     "Removing this model or dataset should recover approximately %@.",
     "Removing %lld models or datasets should recover approximately %@.",
     "This %@ model or dataset was last modified %lld days ago."},
    {"SDK image directory", "%@ SDK image directory", "Remove abandoned %@ SDK image directory",
     "Removing this SDK image directory should recover approximately %@.",
     "Removing %lld SDK image directories should recover approximately %@.",
     "This %@ SDK image directory was last modified %lld days ago."},
    {"disk image", "%@ disk image", "Remove abandoned %@ disk image",
     "Removing this disk image should recover approximately %@.",
     "Removing %lld disk images should recover approximately %@.",
     "This %@ disk image was last modified %lld days ago."},
    {"virtual machine", "%@ virtual machine", "Remove abandoned %@ virtual machine",
     "Removing this virtual machine should recover approximately %@.",
     "Removing %lld virtual machines should recover approximately %@.",
     "This %@ virtual machine was last modified %lld days ago."},
    {"download", "%@ data", "Remove abandoned %@ data",
     "Removing this download should recover approximately %@.",
     "Removing %lld downloads should recover approximately %@.",
     "This %@ download was last modified %lld days ago."},
    {"application support folder", "%@ application support folder",
     "Remove abandoned %@ application support folder",
     "Removing this application support folder should recover approximately %@.",
     "Removing %lld application support folders should recover approximately %@.",
     "This %@ application support folder was last modified %lld days ago."},
    {"app container", "%@ app container", "Remove abandoned %@ app container",
     "Removing this app container should recover approximately %@.",
     "Removing %lld app containers should recover approximately %@.",
     "This %@ app container was last modified %lld days ago."},
    {"folder", "%@ folder", "Remove abandoned %@ folder",
     "Removing this folder should recover approximately %@.",
     "Removing %lld folders should recover approximately %@.",
     "This %@ folder was last modified %lld days ago."},
}};

constexpr NounTexts otherNoun{"",
                              "%@ data",
                              "Remove abandoned %@ data",
                              "Removing this data should recover approximately %@.",
                              "Removing %lld items should recover approximately %@.",
                              "This %@ item was last modified %lld days ago."};

const NounTexts& textsFor(const std::optional<std::string>& noun)
{
    if (noun) {
        for (const NounTexts& texts : nounTexts) {
            if (texts.noun == *noun) {
                return texts;
            }
        }
    }
    return otherNoun;
}

} // namespace

std::string OrphanCandidate::leftoverTitle(const std::optional<std::string>& noun,
                                           std::string_view appName)
{
    return localized(textsFor(noun).leftover,
                     "An app's leftover item; the placeholder is the app's name",
                     {std::string(appName)});
}

std::string OrphanCandidate::cleanupTitle(const std::optional<std::string>& noun,
                                          std::string_view appName)
{
    return localized(textsFor(noun).cleanup, "Cleanup title; the placeholder is an app's name",
                     {std::string(appName)});
}

std::string OrphanCandidate::recoverySentence(const std::optional<std::string>& noun,
                                              std::string_view sizeText)
{
    return localized(textsFor(noun).recovery,
                     "What removing leftover data frees; the placeholder is a size",
                     {std::string(sizeText)});
}

std::string OrphanCandidate::countedRecoverySentence(const std::optional<std::string>& noun,
                                                     std::int64_t count, std::string_view sizeText)
{
    return localized(textsFor(noun).countedRecovery,
                     "What removing leftover items frees; a count of items, then a size",
                     {count, std::string(sizeText)});
}

std::string OrphanCandidate::lastModifiedSentence(const std::optional<std::string>& noun,
                                                  std::string_view sizeText, std::int64_t days)
{
    return localized(textsFor(noun).lastModified,
                     "Age of leftover data; a size, then a number of days",
                     {std::string(sizeText), days});
}

} // namespace korvane
