/*
 * Passes after-capture persistence calls through to an existing session store, unwrapping the
 * session on the way.
 */
#pragma once

#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Capture/PostCaptureCollaborators.h"

// The sidecar store as the after-capture pipeline reaches it.
class AnnotationSessionPipelineStore : public AnnotationSessionStoring {
public:
    explicit AnnotationSessionPipelineStore(AnnotationSessionStore& store) : m_store(store) {}
    bool shouldPersist(const QUrl& imageURL) override { return m_store.shouldPersist(imageURL); }
    bool persist(const AnnotationSession& session, const QUrl& imageURL) override {
        // An empty session returns false here and never reaches the store, which takes the
        // dereferenced value.
        return session && m_store.persist(*session, imageURL);
    }

private:
    // Held by reference, so the store must outlive this adapter.
    AnnotationSessionStore& m_store;
};
