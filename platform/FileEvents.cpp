#include "platform/FileEvents.h"

namespace korvane::platform {

namespace {

// A position taken whole, before the caller's walk.
class TakenPosition final : public FileEvents::Following {
public:
    explicit TakenPosition(std::optional<FileEventPosition> position)
        : m_position(std::move(position))
    {
    }

    std::optional<FileEventPosition> position() const override { return m_position; }
    void watch(int, const std::string&) override {}
    std::optional<FileEventPosition> finish(bool complete) override
    {
        return complete ? m_position : std::nullopt;
    }

private:
    std::optional<FileEventPosition> m_position;
};

} // namespace

std::unique_ptr<FileEvents::Following>
FileEvents::follow(const std::string& path, const std::vector<std::string>&, std::stop_token stop)
{
    return std::make_unique<TakenPosition>(position(path, std::move(stop)));
}

} // namespace korvane::platform
