#pragma once

// The frame the largest-file and duplicate removal sheets are drawn in. It
// follows the open removal flow of its kind in the storage tools model
// through review, running and done: a stage is built again when the flow,
// its stage or its method changes; other changes update the stage in place
// (the typed word keeps its cursor, the confirm button follows the flow's
// rule, the Trash footer its figures). With no flow open the sheet is
// closing and shows nothing.
//
// It keeps no state of the flow: every edit goes to the model, which moves
// the stages. A sheet builds its stages' own content with the parts below,
// whose wiring to the model and to the dismiss action is the same for both,
// and calls refresh() once at the end of its constructor (a stage cannot be
// built before the sheet is).
//
// Object names are "<prefix>.<part>": the sheet "<prefix>.sheet", its stages
// "<prefix>.review", "<prefix>.running" and "<prefix>.result", and the parts
// as each maker says. Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#ifndef Q_MOC_RUN
#include "components/SheetHost.h"
#include "model/StorageToolsModel.h"
#endif

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class InlineNotice;
class RemovalMethodControls;
class TrashOutcomeFooter;

template <class Flow> class RemovalSheetFrame : public QWidget, public CancellableSheet {
public:
    // Escape and the window's close button: the review's Cancel and the
    // done stage's Done close the sheet; a running removal cannot be
    // stopped from the sheet, so they do nothing while it runs.
    void cancelSheet() override;

protected:
    RemovalSheetFrame(AppModel& model, std::function<void()> dismiss, std::string prefix,
                      QSize size, QWidget* parent);
    ~RemovalSheetFrame() override;

    // Shows the open flow as it is now.
    void refresh();

    virtual QWidget* buildReview(const Flow& flow) = 0;
    virtual QWidget* buildRunning(const Flow& flow) = 0;
    virtual QWidget* buildDone(const Flow& flow) = 0;

    // A stage of the sheet's size named "<prefix>.<name>"; its column layout
    // is returned through `layout`.
    QWidget* makeStage(const char* name, int spacing, const QMargins& margins,
                       QVBoxLayout** layout);
    // The method picker and, with permanent deletion, the typed confirmation;
    // both write the flow.
    RemovalMethodControls* makeMethodControls(const Flow& flow, QWidget* parent);
    // The tick permanent deletion needs, "<prefix>.reviewed", bound to the
    // flow's reviewed paths.
    QCheckBox* makeReviewedBox(const std::string& text, const Flow& flow, QWidget* parent);
    // The review's button row: "Cancel" ("<prefix>.cancel", closes the sheet)
    // at the leading edge and the confirm button ("<prefix>.confirm", the
    // sheet's default, enabled while the flow can be confirmed) at the
    // trailing edge.
    QHBoxLayout* makeReviewButtons(const std::string& confirmTitle, QWidget* stage);
    // The running stage: a busy bar, the title (named `titleName` when one is
    // given) and the text, centred. It has no buttons: a run cannot be
    // stopped from the sheet.
    QWidget* makeRunningStage(const QMargins& margins, const std::string& title,
                              const char* titleName, const std::string& text);
    // What of the run is still in the Trash, with Open Trash and the offer to
    // delete exactly the items it showed ("<prefix>.openTrash", ...).
    TrashOutcomeFooter* makeTrashFooter(QWidget* parent);
    // "Not saved to Activity" with `message`, "<prefix>.persistenceWarning".
    InlineNotice* makePersistenceNotice(const std::string& message, QWidget* parent);
    // "Done", "<prefix>.done": the default button of the done stage; closes.
    QPushButton* makeDoneButton(QWidget* parent);

    void dismiss() { m_dismiss(); }

    AppModel& m_model;
    StorageToolsModel& m_tools;

private:
    using Phase = typename decltype(Flow::stage)::Phase;
    using Key = std::tuple<Uuid, Phase, RemovalMethod>;

    QString partName(const char* part) const;

    std::function<void()> m_dismiss;
    std::string m_prefix;
    QSize m_size;
    QVBoxLayout* m_layout;
    QWidget* m_stage = nullptr;
    std::optional<Key> m_key;
    // The parts of the shown stage that follow the flow in place.
    QPointer<RemovalMethodControls> m_controls;
    QPointer<QCheckBox> m_reviewed;
    QPointer<QPushButton> m_confirm;
    QPointer<TrashOutcomeFooter> m_footer;
};

extern template class RemovalSheetFrame<LargestFileRemovalFlow>;
extern template class RemovalSheetFrame<DuplicateRemovalFlow>;

} // namespace korvane::app
