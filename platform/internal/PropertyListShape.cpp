#include "platform/internal/PropertyListShape.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::platform::internal {

namespace {

constexpr std::string_view binaryMagic = "bplist";
constexpr std::size_t trailerSize = 32;
constexpr std::size_t headerSize = 8;

std::uint64_t readBigEndian(std::string_view bytes, std::size_t position, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[position + i]);
    }
    return value;
}

// One binary list's trailer and the lookups over its tables. Every method
// checks its offsets against the object area, which ends where the offset
// table begins.
class BinaryList {
public:
    static std::optional<BinaryList> open(std::string_view bytes)
    {
        if (bytes.size() < headerSize + trailerSize) {
            return std::nullopt;
        }
        BinaryList list;
        list.m_bytes = bytes;
        const std::size_t trailer = bytes.size() - trailerSize;
        list.m_offsetWidth = static_cast<unsigned char>(bytes[trailer + 6]);
        list.m_referenceWidth = static_cast<unsigned char>(bytes[trailer + 7]);
        const std::uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
        const std::uint64_t topObject = readBigEndian(bytes, trailer + 16, 8);
        const std::uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
        if (list.m_offsetWidth < 1 || list.m_offsetWidth > 8 || list.m_referenceWidth < 1 ||
            list.m_referenceWidth > 8) {
            return std::nullopt;
        }
        if (objectCount == 0 || topObject >= objectCount || tableOffset < headerSize ||
            tableOffset > trailer) {
            return std::nullopt;
        }
        if (objectCount > (trailer - tableOffset) / list.m_offsetWidth) {
            return std::nullopt;
        }
        list.m_objectCount = static_cast<std::size_t>(objectCount);
        list.m_topObject = static_cast<std::size_t>(topObject);
        list.m_tableOffset = static_cast<std::size_t>(tableOffset);
        return list;
    }

    std::size_t objectCount() const { return m_objectCount; }
    std::size_t topObject() const { return m_topObject; }

    struct Container {
        std::size_t firstReference = 0;
        std::size_t referenceCount = 0;
        std::size_t keyCount = 0; // the first references of a dictionary name its keys
    };

    // Where object `index` starts, when that lies inside the object area.
    std::optional<std::size_t> offsetOf(std::size_t index) const
    {
        const std::uint64_t offset =
            readBigEndian(m_bytes, m_tableOffset + index * m_offsetWidth, m_offsetWidth);
        if (offset < headerSize || offset >= m_tableOffset) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(offset);
    }

    // The references of an array, set or dictionary at `offset` (a dictionary's
    // keys, then its values); none for any other object. `valid` turns false
    // when the container's count or references run out of the object area.
    std::optional<Container> containerAt(std::size_t offset, bool& valid) const
    {
        const unsigned type = static_cast<unsigned char>(m_bytes[offset]) >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return std::nullopt;
        }
        const auto counted = countedObject(offset);
        const std::uint64_t perEntry = type == 0xD ? 2 : 1;
        if (!counted ||
            counted->count > (m_tableOffset - counted->position) / m_referenceWidth / perEntry) {
            valid = false;
            return std::nullopt;
        }
        const auto count = static_cast<std::size_t>(counted->count);
        return Container{counted->position, count * perEntry, type == 0xD ? count : 0};
    }

    // True when the object at `offset` is a text (ASCII or UTF-16).
    bool isText(std::size_t offset) const
    {
        const unsigned type = static_cast<unsigned char>(m_bytes[offset]) >> 4;
        return type == 0x5 || type == 0x6;
    }

    // True when object `index` is a text (ASCII or UTF-16) inside the object
    // area without a NUL character. libplist asserts, and so aborts the
    // process, when a dictionary key holds a NUL; keys are checked here.
    bool isKeyText(std::size_t index) const
    {
        const auto offset = offsetOf(index);
        if (!offset) {
            return false;
        }
        const unsigned type = static_cast<unsigned char>(m_bytes[*offset]) >> 4;
        if (type != 0x5 && type != 0x6) {
            return false;
        }
        const auto counted = countedObject(*offset);
        const std::size_t unit = type == 0x6 ? 2 : 1;
        if (!counted || counted->count > (m_tableOffset - counted->position) / unit) {
            return false;
        }
        for (std::size_t i = 0; i < counted->count; ++i) {
            if (readBigEndian(m_bytes, counted->position + i * unit, unit) == 0) {
                return false;
            }
        }
        return true;
    }

    // The object index a reference names, when it is a valid index.
    std::optional<std::size_t> referenceAt(const Container& container, std::size_t i) const
    {
        const std::uint64_t index = readBigEndian(
            m_bytes, container.firstReference + i * m_referenceWidth, m_referenceWidth);
        if (index >= m_objectCount) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(index);
    }

private:
    struct Counted {
        std::size_t position = 0; // where the object's content begins
        std::uint64_t count = 0;
    };

    // The count in the marker's low four bits, or, when they are all set, in
    // the integer object that follows the marker.
    std::optional<Counted> countedObject(std::size_t offset) const
    {
        const std::uint64_t small = static_cast<unsigned char>(m_bytes[offset]) & 0x0F;
        const std::size_t position = offset + 1;
        if (small != 0x0F) {
            return Counted{position, small};
        }
        if (position >= m_tableOffset) {
            return std::nullopt;
        }
        const auto intMarker = static_cast<unsigned char>(m_bytes[position]);
        const unsigned exponent = intMarker & 0x0F;
        if ((intMarker >> 4) != 0x1 || exponent > 3) {
            return std::nullopt;
        }
        const std::size_t width = std::size_t{1} << exponent;
        if (m_tableOffset - position - 1 < width) {
            return std::nullopt;
        }
        return Counted{position + 1 + width, readBigEndian(m_bytes, position + 1, width)};
    }

    std::string_view m_bytes;
    std::size_t m_offsetWidth = 0;
    std::size_t m_referenceWidth = 0;
    std::size_t m_objectCount = 0;
    std::size_t m_topObject = 0;
    std::size_t m_tableOffset = 0;
};

} // namespace

bool looksBinary(std::string_view bytes)
{
    return bytes.starts_with(binaryMagic);
}

bool binaryShapeIsAcceptable(std::string_view bytes, std::size_t maximumDepth,
                             std::size_t maximumNodeCount)
{
    const auto list = BinaryList::open(bytes);
    if (!list) {
        return false;
    }
    enum : std::uint8_t { unseen, active, done };
    // Per object: its visiting state, and once done, its nesting depth and the
    // number of values it expands to (capped one above the limit).
    std::vector<std::uint8_t> state(list->objectCount(), unseen);
    std::vector<std::uint32_t> depthOf(list->objectCount(), 0);
    std::vector<std::uint64_t> nodesOf(list->objectCount(), 0);
    const std::uint64_t nodeCap = std::uint64_t{maximumNodeCount} + 1;

    struct Frame {
        std::size_t object;
        BinaryList::Container container;
        std::size_t nextReference = 0;
        std::uint32_t childDepth = 0;
        std::uint64_t nodes = 1;
    };
    std::vector<Frame> stack;

    // Starts `object`: a leaf is settled at once; a container is pushed.
    // Returns false when the list is malformed or a limit is passed.
    auto enter = [&](std::size_t object, std::uint32_t& depth, std::uint64_t& nodes,
                     bool& pushed) -> bool {
        pushed = false;
        if (state[object] == done) {
            depth = depthOf[object];
            nodes = nodesOf[object];
            return true;
        }
        if (state[object] == active) {
            return false; // a container that contains itself
        }
        const auto offset = list->offsetOf(object);
        if (!offset) {
            return false;
        }
        bool valid = true;
        const auto container = list->containerAt(*offset, valid);
        if (!valid) {
            return false;
        }
        if (!container) {
            // libplist cuts a text short at a NUL, so "a<NUL>b" would read as
            // "a": a text holding one is refused. Settled once, however often
            // it is referenced.
            if (list->isText(*offset) && !list->isKeyText(object)) {
                return false;
            }
            state[object] = done;
            depth = depthOf[object] = 0;
            nodes = nodesOf[object] = 1;
            return true;
        }
        if (stack.size() >= maximumDepth) {
            return false;
        }
        state[object] = active;
        stack.push_back(Frame{object, *container});
        pushed = true;
        return true;
    };

    std::uint32_t depth = 0;
    std::uint64_t nodes = 0;
    bool pushed = false;
    if (!enter(list->topObject(), depth, nodes, pushed)) {
        return false;
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextReference == frame.container.referenceCount) {
            const std::size_t object = frame.object;
            depthOf[object] = frame.childDepth + 1;
            nodesOf[object] = std::min(frame.nodes, nodeCap);
            state[object] = done;
            const std::uint32_t finishedDepth = depthOf[object];
            const std::uint64_t finishedNodes = nodesOf[object];
            stack.pop_back();
            if (finishedNodes > maximumNodeCount) {
                return false;
            }
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.childDepth = std::max(parent.childDepth, finishedDepth);
                parent.nodes = std::min(parent.nodes + finishedNodes, nodeCap);
            }
            continue;
        }
        const bool isKey = frame.nextReference < frame.container.keyCount;
        const auto child = list->referenceAt(frame.container, frame.nextReference++);
        if (!child) {
            return false;
        }
        if (isKey) {
            if (!list->isKeyText(*child)) {
                return false;
            }
            frame.nodes = std::min(frame.nodes + 1, nodeCap);
            continue;
        }
        if (!enter(*child, depth, nodes, pushed)) {
            return false;
        }
        if (!pushed) {
            Frame& current = stack.back();
            current.childDepth = std::max(current.childDepth, depth);
            current.nodes = std::min(current.nodes + nodes, nodeCap);
            if (current.nodes > maximumNodeCount) {
                return false;
            }
        }
    }
    return true;
}

} // namespace korvane::platform::internal
