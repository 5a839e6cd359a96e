// The program's answer to device errors: a framed "Abort or Retry (A/R)?" box.
#pragma once

void installCriticalErrorHandler();
void restoreCriticalErrorVector();
