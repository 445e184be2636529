#pragma once

// The words a Linux user never has, and the one check of them that every
// wording test uses: the source texts in their Linux wording, the recipe
// texts, the wording catalogue, the recovery guides and every text the
// program's windows show on the way the screenshots program takes them.
//
// The design Korvane follows was written for another desktop system. Its
// maker's name, its computers, devices and system names, its products, its
// facilities, its folders and the signs of its keyboard are refused as a
// class: a text that still names one reads wrong to a Linux user. A refused
// word may stand only where one of the allow-lists below lets it, each entry
// with the reason a Linux user reads it there:
//
// - an allowed phrase, anywhere;
// - an allowed design text, in the sources: a text that shows only where the
//   other system's own tool or folder is on this computer;
// - an allowed recipe, in the recipe texts: a recipe that finds only the
//   other system's folders (checked: every place it names is one
//   isOtherSystemsPlace in recipes/ClassificationRule.h tells apart, and Demo
//   Mode measures none of them), so its texts never show on Linux.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

struct RefusedWords {
    // A regular expression (ECMAScript) and the class of word it stands for.
    std::string_view pattern;
    std::string_view what;
};

struct Allowed {
    // A phrase (taken out of a text before the check), a design text (exact)
    // or a recipe id.
    std::string_view entry;
    std::string_view why;
};

const std::vector<RefusedWords>& refusedWords();
const std::vector<Allowed>& allowedPhrases();
const std::vector<Allowed>& allowedDesignTexts();
const std::vector<Allowed>& allowedRecipes();

// The first refused word left in `text` once the allowed phrases are taken
// out, or empty.
std::string refusedWordIn(std::string_view text);

// A text as a widget that reads "&" as the mark of its shortcut letter (a
// button, a check box, a menu item, a tab, a group box's title, a label with
// a buddy) shows it: "&&" as "&", a lone "&" not at all, the letter after it
// underlined. The program marks no shortcut letters, so a text that
// `marksLetter` was set without the escape of components/QtText.h's
// buttonText(), and reads wrong: "Privacy &Access…" shows "Privacy Access…".
struct MnemonicText {
    std::string shown;
    bool marksLetter = false;
    bool operator==(const MnemonicText&) const = default;
};
MnemonicText shownWithMnemonic(std::string_view text);

bool isAllowedDesignText(std::string_view text);
bool isAllowedRecipe(std::string_view recipeID);

} // namespace korvane::testing
