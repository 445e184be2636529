#pragma once

// One visitor made of several lambdas, for std::visit over a variant:
//
//     std::visit(Overloaded{[](int) {...}, [](const std::string&) {...}}, value);

namespace korvane {

template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace korvane
