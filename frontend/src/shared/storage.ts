// Local storage access that never throws: a missing window, a blocked
// storage or a full quota must not stop the caller (nor throw inside a render).
function storage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readStored(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

// Answers false when the value could not be stored.
export function writeStored(key: string, value: string): boolean {
  const target = storage();
  if (!target) return false;
  try {
    target.setItem(key, value);
    return true;
  } catch (error) {
    console.warn(`Local storage write failed: ${key}`, error);
    return false;
  }
}

export function removeStored(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Nothing to undo: the key simply stays.
  }
}

export function hasWindow(): boolean {
  return typeof window !== 'undefined';
}
