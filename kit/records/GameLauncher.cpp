#include "records/GameLauncher.h"

#include "support/Localized.h"

namespace korvane {

std::string title(GameLauncher launcher)
{
    switch (launcher) {
    case GameLauncher::steam:
        return "Steam";
    case GameLauncher::crossOver:
        return "CrossOver";
    case GameLauncher::whisky:
        return "Whisky";
    case GameLauncher::epic:
        return "Epic Games";
    case GameLauncher::heroic:
        return "Heroic";
    case GameLauncher::minecraft:
        return "Minecraft";
    case GameLauncher::apps:
        return localized("Games in your apps",
                         "Games found among the Mac's apps, not in a launcher");
    }
    return {};
}

} // namespace korvane
