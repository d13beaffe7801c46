#pragma once
// A markup command run as a user runs it, for the tables of command cases:
// the editor of a window holds a marked text (see markedtext.h), the
// command's action is triggered, and the dialogs answer through the hooks
// the test has set.
#include "markedtext.h"
#include "markup/ui/markupactions.h"

#include <QAction>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace markedtext {

struct TCommandRun {
    TCommandRun(const QString &before, TFileTypes type, int tabWidth, const QString &folder)
        : Actions(&Window, &Editor, [type] { return type; })
    {
        Editor.SetOptions(DefaultEditorOptions);
        Editor.SetTabWidth(tabWidth);
        Load(Editor, before);
        Actions.SetTextPath([folder] { return folder; });
    }
    // The marked text after the command; a note when there is no such command.
    QString Run(const char *command)
    {
        QAction *a = Actions.Action(QString::fromUtf8(command));
        if (!a)
            return QStringLiteral("<no command ") + QString::fromUtf8(command) + u'>';
        a->trigger();
        return Render(StateOf(Editor));
    }

    QWidget Window;
    TEditorControl Editor{&Window};
    TMarkupActions Actions;
};

// The dialog hooks a case sets, cleared when the case ends, and what the
// dialogs were asked.
class TDialogHooks {
public:
    TDialogHooks() = default;
    TDialogHooks(const TDialogHooks &) = delete;
    TDialogHooks &operator=(const TDialogHooks &) = delete;
    ~TDialogHooks()
    {
        for (const auto &clear : FClear)
            clear();
    }
    template <typename THook, typename TAnswerFn>
    void Set(THook &hook, TAnswerFn &&answer)
    {
        hook = std::forward<TAnswerFn>(answer);
        FClear.push_back([&hook] { hook = nullptr; });
    }
    QStringList Asked;

private:
    std::vector<std::function<void()>> FClear;
};

// Test names of a table: the row's number and its command.
template <typename TCase>
std::string CommandCaseName(const ::testing::TestParamInfo<TCase> &info)
{
    return "c" + std::to_string(info.index) + "_" + info.param.Command;
}

} // namespace markedtext
