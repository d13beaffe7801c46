#pragma once
// The button row most dialogs end with.
class QDialog;
class QDialogButtonBox;

// "OK" (the default button) and "Cancel", accepting and rejecting dialog.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);
