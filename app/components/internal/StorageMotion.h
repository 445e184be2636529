#pragma once

// The two motions the storage bar and ring share: a new highlighted part
// fades the others in 0.15 s, and a new record moves the parts to their new
// places in 0.22 s, both eased in and out; with reduced motion both take
// effect at once. The owner repaints at every step. Main thread.

#include <QObject>
#include <optional>
#include <string>

class QVariantAnimation;
class QWidget;

namespace korvane::app {

class StorageMotion : public QObject {
public:
    explicit StorageMotion(QWidget& owner);

    // The record changed: from now its parts move from where they were drawn.
    // `moves` false (nothing was drawn yet) shows the new record at once.
    void recordChanged(bool moves);
    // 0 right after a change of the record, 1 once the parts stand in place.
    double recordProgress() const { return m_record; }

    // The highlighted part changed from `from` to `to`.
    void highlightChanged(std::optional<std::string> from, std::optional<std::string> to);
    // The opacity a part is drawn with now.
    double opacity(const std::string& partID) const;

    bool isMoving() const;

private:
    QWidget& m_owner;
    double m_record = 1;
    double m_highlight = 1;
    std::optional<std::string> m_from;
    std::optional<std::string> m_to;
    QVariantAnimation* m_recordAnimation = nullptr;
    QVariantAnimation* m_highlightAnimation = nullptr;
};

} // namespace korvane::app
