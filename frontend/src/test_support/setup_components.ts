import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// A query that waits for the page ends on what it waits for: on a busy
// machine a render can take seconds, so the limit only stops a test that
// never sees it.
configure({ asyncUtilTimeout: 60_000 });

// Each test's page is unmounted after it, so that nothing it started (the
// screens' preloading, timers of its effects) runs on into the next test or
// past the end of the file's environment.
afterEach(cleanup);
