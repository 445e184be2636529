// Makes the home of the start-up benchmark what a user who has used Korvane
// has: the legal terms accepted and the permission setup seen, through the
// program's own controller over the live services (HOME and the XDG folders
// point at the benchmark's home). The history itself is filled beforehand.

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/PermissionSetup.h"
#include "services/UserDefaults.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

using namespace korvane;
using namespace korvane::app;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    KorvaneApp scenes(delegate, std::move(environment));
    scenes.setRelauncher([] {});
    scenes.controller().acceptLegalTerms();
    if (!defaults->set(PermissionSetup::shownKey, true)) {
        std::fputs("could not store the permission setup as seen\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
