# Identity values every plug-in format presents to hosts.
set(RM4812_DISPLAY_NAME "Lumidor RM4812")
set(RM4812_MAKER_NAME "Talvor")
set(RM4812_MAKER_WEBSITE "https://www.talvor-audio.example")
set(RM4812_MAKER_EMAIL "support@talvor-audio.example")
# Reverse-domain product identifier: bundle id, AAX effect id and the patch XML's "deviceProductID".
set(RM4812_PRODUCT_ID "com.talvor.lumidorrm4812")
set(RM4812_LV2_URI "http://www.talvor-audio.example/plugins/lumidorrm4812")
