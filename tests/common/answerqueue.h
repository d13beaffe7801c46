#pragma once
// Answers a test gives to the questions the program asks through a hook, in
// order. A question nobody expected fails the test at once and gets the
// answer that ends the run; answers left over fail it at the end.
#include <QString>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

template <typename T>
class TAnswerQueue {
public:
    TAnswerQueue(std::deque<T> answers, T unexpected) : m_answers(std::move(answers)), m_unexpected(unexpected) {}
    ~TAnswerQueue() { EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " answers left"; }
    TAnswerQueue(const TAnswerQueue &) = delete;
    TAnswerQueue &operator=(const TAnswerQueue &) = delete;

    T Next(const QString &question)
    {
        asked << question;
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return m_unexpected;
        }
        const T a = m_answers.front();
        m_answers.pop_front();
        return a;
    }

    QStringList asked;

private:
    std::deque<T> m_answers;
    T m_unexpected;
};
