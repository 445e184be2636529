#include "components/RollingDigits.h"

#include "support/Graphemes.h"

#include <algorithm>
#include <cmath>

namespace korvane::app {

namespace {

using Clusters = std::vector<std::string_view>;

bool isDigit(std::string_view cluster)
{
    return cluster.size() == 1 && cluster[0] >= '0' && cluster[0] <= '9';
}

// Separators that belong to a number when a digit follows them: "1,234",
// "12.5", "1 234" with a narrow or no-break space, "1'234".
bool isNumberSeparator(std::string_view cluster)
{
    return cluster == "," || cluster == "." || cluster == "'" || cluster == "\u00A0" ||
           cluster == "\u202F";
}

struct Token {
    bool isNumber = false;
    Clusters clusters;
};

std::vector<Token> tokens(std::string_view text)
{
    const Clusters all = graphemeClusters(text);
    std::vector<Token> out;
    for (std::size_t i = 0; i < all.size();) {
        Token token;
        token.isNumber = isDigit(all[i]);
        if (token.isNumber) {
            while (i < all.size() &&
                   (isDigit(all[i]) ||
                    (isNumberSeparator(all[i]) && i + 1 < all.size() && isDigit(all[i + 1]))))
                token.clusters.push_back(all[i++]);
        } else {
            while (i < all.size() && !isDigit(all[i]))
                token.clusters.push_back(all[i++]);
        }
        out.push_back(std::move(token));
    }
    return out;
}

std::string joined(Clusters::const_iterator begin, Clusters::const_iterator end)
{
    std::string out;
    for (auto it = begin; it != end; ++it)
        out += *it;
    return out;
}

class Columns {
public:
    void add(std::string from, std::string to)
    {
        if (from.empty() && to.empty())
            return;
        // Still stretches side by side become one.
        if (from == to && !m_columns.empty() && !m_columns.back().rolls()) {
            m_columns.back().from += from;
            m_columns.back().to += to;
            return;
        }
        m_columns.push_back({std::move(from), std::move(to)});
    }
    std::vector<RollingColumn> take() { return std::move(m_columns); }

private:
    std::vector<RollingColumn> m_columns;
};

// Digit by digit, lined up by the last one: a number that grows gains
// columns on its left, as an odometer does.
void addNumber(Columns& columns, const Clusters& from, const Clusters& to)
{
    const std::size_t width = std::max(from.size(), to.size());
    for (std::size_t column = 0; column < width; ++column) {
        const std::size_t fromPad = width - from.size();
        const std::size_t toPad = width - to.size();
        std::string f = column >= fromPad ? std::string(from[column - fromPad]) : std::string();
        std::string t = column >= toPad ? std::string(to[column - toPad]) : std::string();
        columns.add(std::move(f), std::move(t));
    }
}

// The common beginning and end stay; what lies between rolls as one.
void addWords(Columns& columns, const Clusters& from, const Clusters& to)
{
    std::size_t head = 0;
    while (head < from.size() && head < to.size() && from[head] == to[head])
        ++head;
    std::size_t tail = 0;
    while (tail < from.size() - head && tail < to.size() - head &&
           from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    const std::string start = joined(from.begin(), from.begin() + head);
    columns.add(start, start);
    columns.add(joined(from.begin() + head, from.end() - tail),
                joined(to.begin() + head, to.end() - tail));
    const std::string end = joined(from.end() - tail, from.end());
    columns.add(end, end);
}

} // namespace

std::vector<RollingColumn> rollingColumns(std::string_view from, std::string_view to)
{
    Columns columns;
    const std::vector<Token> old = tokens(from);
    const std::vector<Token> now = tokens(to);
    const bool alike = old.size() == now.size() && std::equal(old.begin(), old.end(), now.begin(),
                                                              [](const Token& a, const Token& b) {
                                                                  return a.isNumber == b.isNumber;
                                                              });
    if (!alike) {
        columns.add(std::string(from), std::string(to));
        return columns.take();
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].isNumber)
            addNumber(columns, old[i].clusters, now[i].clusters);
        else
            addWords(columns, old[i].clusters, now[i].clusters);
    }
    return columns.take();
}

int rollingDigitsDuration(bool reduceMotion)
{
    return reduceMotion ? 0 : rollingDigitsMilliseconds;
}

double easeInOut(double progress)
{
    const double x = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    if (x == 0 || x == 1)
        return x;
    // x(s) = 3(1−s)²s·0.42 + 3(1−s)s²·0.58 + s³ rises monotonically, so the
    // parameter s of `x` is found by bisection; y(s) then gives the value.
    constexpr double x1 = 0.42, x2 = 0.58;
    const auto bezier = [](double s, double a, double b) {
        const double r = 1 - s;
        return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1;
    for (int step = 0; step < 40; ++step) {
        const double mid = (lo + hi) / 2;
        (bezier(mid, x1, x2) < x ? lo : hi) = mid;
    }
    return bezier((lo + hi) / 2, 0.0, 1.0);
}

RollingFrame rollingFrame(double progress)
{
    const double eased = easeInOut(progress);
    return {-eased, 1 - eased, 1 - eased, eased, eased};
}

} // namespace korvane::app
