#include "system/FolderChangeLog.h"

namespace korvane {

namespace {

// A position taken whole, before the caller's walk.
class TakenPosition final : public FolderChangeLog::Following {
public:
    explicit TakenPosition(std::optional<FolderChangeLogPosition> position)
        : m_position(std::move(position))
    {
    }

    std::optional<FolderChangeLogPosition> position() const override { return m_position; }
    void watch(int, const std::string&) override {}
    std::optional<FolderChangeLogPosition> finish(bool complete) override
    {
        return complete ? m_position : std::nullopt;
    }

private:
    std::optional<FolderChangeLogPosition> m_position;
};

} // namespace

std::unique_ptr<FolderChangeLog::Following> FolderChangeLog::follow(const std::string& path,
                                                                    const std::vector<std::string>&,
                                                                    std::stop_token stop) const
{
    return std::make_unique<TakenPosition>(position(path, std::move(stop)));
}

} // namespace korvane
