// Shared set-up of the window tests: an application object and a scripted modal service
// whose unexpected questions fail the test.
#pragma once

#include "platform/forms/forms.h"
#include "platform/forms/modal.h"

#include <gtest/gtest.h>

#include <memory>

class FormsTest : public testing::Test {
protected:
  FormsTest() {
    EnsureApplication();
    // The first window made becomes the main window, whose closing ends the program; a
    // window of its own that no test closes keeps the tests' windows from being it.
    static TForm* mainWindow = new TForm(QStringLiteral("TestMain"));
    EXPECT_EQ(Application()->MainForm(), mainWindow);
    script = std::make_unique<TScopedModalScript>();
    script->OnUnexpected = [this](const QString& what) {
      unexpected.append(what);
      ADD_FAILURE() << "unexpected question: " << what.toStdString();
    };
  }
  ~FormsTest() override {
    EXPECT_EQ(script->Pending(), 0) << "answers left unused";
  }

  std::unique_ptr<TScopedModalScript> script;
  QStringList unexpected;
};
