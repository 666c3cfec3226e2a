import { useCallback, useEffect, useState } from 'react';
import {
  findCustomTheme,
  loadChosenTheme,
  loadCustomThemes,
  saveCustomThemes,
  storeChosenTheme,
  validThemeId,
  type CustomArticleTheme,
} from './themes';

// The chosen theme and the custom themes belong to the page, not to one
// creation: read from local storage once, written on every change.
export function useArticleThemes() {
  const [customs, setCustoms] = useState<CustomArticleTheme[]>(loadCustomThemes);
  const [wantedId, select] = useState<string>(loadChosenTheme);
  // A choice that names no theme any more (a deleted custom one) falls back,
  // and the fallback is what is stored.
  const chosenId = validThemeId(wantedId, customs);
  useEffect(() => storeChosenTheme(chosenId), [chosenId]);

  const saveCustom = useCallback(
    (theme: CustomArticleTheme) => {
      setCustoms((current) => {
        const next = current.some((entry) => entry.id === theme.id)
          ? current.map((entry) => (entry.id === theme.id ? theme : entry))
          : [...current, theme];
        saveCustomThemes(next);
        return next;
      });
      select(theme.id);
    },
    [select],
  );

  const deleteCustom = useCallback((id: string) => {
    setCustoms((current) => {
      const next = current.filter((entry) => entry.id !== id);
      saveCustomThemes(next);
      return next;
    });
  }, []);

  return { chosenId, customs, chosenCustom: findCustomTheme(chosenId, customs), select, saveCustom, deleteCustom };
}

export type ArticleThemes = ReturnType<typeof useArticleThemes>;
