#include "QuickAccessSessionSidecars.h"

#include "Services/Annotation/AnnotationSessionStore.h"

void QuickAccessSessionSidecars::deleteSession(const QUrl& imageURL) {
    m_store.deleteSession(imageURL);
}

bool QuickAccessSessionSidecars::moveSession(const QUrl& from, const QUrl& to) {
    return m_store.moveSession(from, to);
}

bool QuickAccessSessionSidecars::shouldPersist(const QUrl& imageURL) {
    return m_store.shouldPersist(imageURL);
}

bool QuickAccessSessionSidecars::persist(const AnnotationSession& session, const QUrl& imageURL) {
    return session && m_store.persist(*session, imageURL);
}
