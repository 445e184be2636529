#pragma once

// One widget per row of a list model, kept in step with it: a row inserted
// makes its widget, a row removed deletes its widget, a moved row moves its
// widget, and a changed row updates its widget in place. Widgets of rows that
// did not change are left alone, so their focus, state and disclosures stay.
// Where the widgets stand is the host's: a column of a layout or the rows of
// a GroupedSection.
//
// Main thread. The model must outlive this object or be its parent's.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QBoxLayout;
class QWidget;

namespace korvane::app {

class GroupedSection;

class ModelRows : public QObject {
public:
    // Where row widgets stand: `insert` places a widget at a row position
    // (parenting it), `take` takes one out without deleting it.
    struct Host {
        std::function<void(int position, QWidget* row)> insert;
        std::function<void(QWidget* row)> take;

        // Rows in `layout` from item `offset` on.
        static Host column(QBoxLayout& layout, int offset = 0);
        // The rows of `section` from row `offset` on, dividers inset by
        // `dividerInset`.
        static Host section(GroupedSection& section, double dividerInset = 16, int offset = 0);
    };
    using Make = std::function<QWidget*(int row)>;
    using Update = std::function<void(QWidget* widget, int row)>;

    // Makes a widget for every row the model holds now.
    ModelRows(QAbstractItemModel& model, Host host, Make make, Update update,
              QObject* parent = nullptr);

    // The widget of `row`, null outside the rows.
    QWidget* widget(int row) const;
    int count() const { return static_cast<int>(m_widgets.size()); }

private:
    void insert(int first, int last);
    void remove(int first, int last);
    void move(int first, int last, int destination);
    void update(int first, int last);
    void reset();

    QAbstractItemModel& m_model;
    Host m_host;
    Make m_make;
    Update m_update;
    std::vector<QPointer<QWidget>> m_widgets;
};

} // namespace korvane::app
