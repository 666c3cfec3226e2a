import { act } from '@testing-library/react';
import { vi } from 'vitest';

// Lets what the last step started run on inside act: the parts of the page
// that load on first use, the promises that are ready, and one turn of the
// timer queue. A test that waits for something further (a request, a text)
// waits for it with `findBy…` or `waitFor`.
export async function settle(): Promise<void> {
  await act(async () => {
    await vi.dynamicImportSettled();
    await new Promise((done) => setTimeout(done, 0));
  });
}
