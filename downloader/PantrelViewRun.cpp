// Run control of the visible port: "&Start" and "S&top".
#include "PantrelView.h"

void CPantrelView::OnStart() {}

void CPantrelView::OnStop() {}
