#pragma once

// The alert shown before a drive is measured for the first time: what the
// system is about to ask, what Korvane does with the drive, and where to
// allow it later. Application-modal: while it is up no window takes input,
// and the drives model measures nothing for that drive until it is answered.
//
// Main thread.

#include "records/Drive.h"

#include <QMessageBox>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace korvane::app {

// The alert for `drive`, ready to show: Continue (the first button, the
// default) and Not Now.
QMessageBox* makeRemovableAccessExplanation(const Drive& drive, QWidget* parent = nullptr);

// Shows the alert application-modally without a nested event loop and
// answers true exactly when Continue was chosen; closing it answers false.
QCoro::Task<bool> explainRemovableAccess(Drive drive);

} // namespace korvane::app
