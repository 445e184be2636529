#pragma once

// A detail page pushed over the selected page; the model's path is a list of
// routes, last on top. Routes compare and hash by case and identifier.

#include <cstddef>
#include <string>

namespace korvane::app {

struct AppRoute {
    enum class Kind {
        finding,           // id: the finding
        owner,             // id: the storage owner
        storageTools,      //
        appleIntelligence, //
        privacyAccess,     //
        guide,             // id: the recovery guide
        storageGroup,      // id: the storage group of the home page
        systemDataPart,    // id: the part of System Data
        games,             //
        game,              // id: the game
    };

    Kind kind = Kind::storageTools;
    std::string id; // empty for the cases without one

    static AppRoute finding(std::string id) { return {Kind::finding, std::move(id)}; }
    static AppRoute owner(std::string id) { return {Kind::owner, std::move(id)}; }
    static AppRoute storageTools() { return {Kind::storageTools, {}}; }
    static AppRoute appleIntelligence() { return {Kind::appleIntelligence, {}}; }
    static AppRoute privacyAccess() { return {Kind::privacyAccess, {}}; }
    static AppRoute guide(std::string id) { return {Kind::guide, std::move(id)}; }
    static AppRoute storageGroup(std::string id) { return {Kind::storageGroup, std::move(id)}; }
    static AppRoute systemDataPart(std::string id) { return {Kind::systemDataPart, std::move(id)}; }
    static AppRoute games() { return {Kind::games, {}}; }
    static AppRoute game(std::string id) { return {Kind::game, std::move(id)}; }

    // The Apple Intelligence recovery guide, which the Apple Intelligence pages push.
    static AppRoute appleIntelligenceRecoveryGuide()
    {
        return guide("apple-intelligence-recovery");
    }

    bool operator==(const AppRoute&) const = default;
};

} // namespace korvane::app

template <> struct std::hash<korvane::app::AppRoute> {
    std::size_t operator()(const korvane::app::AppRoute& route) const noexcept
    {
        const std::size_t position = static_cast<std::size_t>(route.kind);
        return position * 1'000'003u ^ std::hash<std::string>{}(route.id);
    }
};
