#pragma once

#include "QuickAccessCollaborators.h"

class AnnotationSessionStore;

// The stack's collaborators with the annotation sidecars kept in `store`: a deleted card's sidecar
// goes with it, and a temporary capture saved elsewhere takes its sidecar along.
class QuickAccessSessionSidecars : public ForwardingQuickAccessCollaborators {
public:
    QuickAccessSessionSidecars(AnnotationSessionStore& store, QuickAccessCollaborators& others)
        : ForwardingQuickAccessCollaborators(others), m_store(store) {}
    void deleteSession(const QUrl& imageURL) override;
    bool moveSession(const QUrl& from, const QUrl& to) override;
    bool shouldPersist(const QUrl& imageURL) override;
    bool persist(const AnnotationSession& session, const QUrl& imageURL) override;

private:
    AnnotationSessionStore& m_store;
};
