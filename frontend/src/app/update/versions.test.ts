import { describe, expect, it } from 'vitest';
import { compareVersions, versionNumberPart } from './versions';

describe('versionNumberPart', () => {
  it.each([
    { part: '12', want: 12 },
    { part: '2rc1', want: 2 },
    { part: 'v1', want: 0 },
    { part: '', want: 0 },
    { part: undefined, want: 0 },
    { part: '007', want: 7 },
  ])('$part gives $want', ({ part, want }) => {
    expect(versionNumberPart(part)).toBe(want);
  });
});

describe('compareVersions', () => {
  it.each([
    { a: '1.2', b: '1.2.0', want: 0 },
    { a: '1.10.0', b: '1.9.9', want: 1 },
    { a: '1.9.9', b: '1.10.0', want: -1 },
    { a: '1.2.0-beta', b: '1.2.0', want: 0 },
    { a: 'v1.2.0', b: '1.2.0', want: -1 },
    { a: '1.2.3.1', b: '1.2.3', want: 1 },
    { a: '', b: '0.0.0', want: 0 },
    { a: undefined, b: '0.0.1', want: -1 },
    { a: '2rc1.0', b: '2.0', want: 0 },
    { a: '0.1.2', b: '0.1.1', want: 1 },
    { a: '1.2.0-2', b: '1.2.0-1', want: 0 },
  ])('$a against $b is $want', ({ a, b, want }) => {
    expect(compareVersions(a, b)).toBe(want);
  });
});
