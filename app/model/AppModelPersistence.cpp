// The one recorder of failed history reads and writes.

#include "model/AppModel.h"

namespace korvane::app {

void AppModel::recordPersistenceIssue(const std::string& subject, const std::string& message,
                                      const ModelError& error, bool showsError)
{
    PersistenceIssue issue;
    issue.id = Uuid::random();
    issue.date = m_services.now ? m_services.now() : Date{};
    issue.subject = subject;
    issue.message = message;
    issue.diagnostic = error.diagnostic();
    std::vector<PersistenceIssue> issues = m_persistenceIssues;
    issues.push_back(issue);
    setPersistenceIssues(std::move(issues));
    if (showsError) {
        setErrorMessage(message + "\n\n" + issue.diagnostic);
    }
}

} // namespace korvane::app
