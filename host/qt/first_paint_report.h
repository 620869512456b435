#pragma once

// A start-up probe for measuring how long a program takes to draw its first frame:
// once any widget of the process has painted for the first time (and that paint has
// finished), writes "first paint" to standard output and ends the process at once.
// The host arms it only when QUILLORA_FIRST_PAINT_REPORT is set; the start-up
// benchmark arms it in its bare reference window too, so both are timed alike.

class QCoreApplication;

namespace host {

// True when the environment asks for the probe.
bool FirstPaintReportWanted();

// Installs the probe on the application (once).
void ReportFirstPaint(QCoreApplication& application);

} // namespace host
