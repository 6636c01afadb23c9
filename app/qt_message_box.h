// The tuner's message boxes: real modal Qt boxes, the application's ones owned by the main window.
#pragma once

#include <memory>

#include "message_box.h"

std::unique_ptr<MessageBoxPresenter> MakeQtMessageBoxPresenter();
