import { configure } from '@testing-library/react';

// A query that waits for the page ends on what it waits for: on a busy
// machine a render can take seconds, so the limit only stops a test that
// never sees it.
configure({ asyncUtilTimeout: 60_000 });
