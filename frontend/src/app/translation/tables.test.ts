import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import i18next from 'i18next';
import { describe, expect, it } from 'vitest';
import { en } from './en';
import { zh } from './zh';

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{(\w+)\}\}/g)].map((match) => match[1]).sort();
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe('translation tables', () => {
  it('hold the same keys in the same order, with the same placeholders', () => {
    expect(Object.keys(en)).toEqual(Object.keys(zh));
    for (const key of Object.keys(zh) as Array<keyof typeof zh>) {
      expect(placeholders(en[key]), key).toEqual(placeholders(zh[key]));
      expect(en[key].trim(), key).not.toBe('');
    }
  });

  it('hold every key the page passes to t', () => {
    const root = join(__dirname, '..', '..');
    const used = sourceFiles(root).flatMap((path) =>
      [...readFileSync(path, 'utf8').matchAll(/\bt\('([A-Za-z0-9]+)'/g)].map((match) => match[1]),
    );
    expect(used.length).toBeGreaterThan(0);
    expect(used.filter((key) => !(key in zh))).toEqual([]);
  });

  it('fill placeholders as given and fall back to Chinese for other languages', async () => {
    const instance = i18next.createInstance();
    await instance.init({
      resources: { en: { translation: en }, zh: { translation: zh } },
      fallbackLng: 'zh',
      lng: 'zh-CN',
      interpolation: { escapeValue: false },
    });
    expect(instance.t('updateVersionLine', { current: '0.1.1', latest: '0.2.0' })).toBe(
      '当前版本 0.1.1，最新版本 0.2.0。',
    );
    expect(instance.t('updateAvailableDesc', { version: '<b>1</b>' })).toBe('发现 <b>1</b> 版本。');
    await instance.changeLanguage('fr-FR');
    expect(instance.t('historyTitle')).toBe('历史');
    await instance.changeLanguage('en-US');
    expect(instance.t('historyTitle')).toBe('History');
  });
});
