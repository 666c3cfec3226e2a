import { beforeAll, beforeEach } from 'vitest';
import { GATEWAY_KEY_STORAGE } from '../shared/gateway_credential';
import { useChinese } from './translation';

export const TEST_GATEWAY_KEY = 'test-gateway-key';

// Texts built outside components (failure messages) read the global
// translation instance: every test file starts with it in Chinese, the
// page's fallback language, and may switch to English.
beforeAll(useChinese);

// Every test starts as a user who has saved a gateway key, as creating
// anything requires; a test of the missing key removes it.
beforeEach(() => {
  if (typeof localStorage !== 'undefined') localStorage.setItem(GATEWAY_KEY_STORAGE, TEST_GATEWAY_KEY);
});
